// What every kind of store promises the document, as one table run against
// each kind: a place for a fresh register, and the same steps on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/store/file/fileio.h"
#include "core/store/store.h"
#include "support/testutil.h"

using testutil::MakeFacility;
using testutil::MakeReserve;

namespace {

struct Kind {
    const char* name;
    // The location of a register that does not exist yet, inside dir; empty
    // when this kind cannot be had here.
    std::string (*fresh)(const testutil::TempDir& dir);
};

const Kind kKinds[] = {
    {"file", [](const testutil::TempDir& dir) { return dir.File("reg.kv"); }},
    // A name no statement may take for SQL, unique to the test.
    {"server", [](const testutil::TempDir& dir) { return testutil::ServerRegister("reg '\\\";% " + dir.path()); }},
};

class Store : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        const std::string fresh = GetParam().fresh(dir);
        if (fresh.empty()) GTEST_SKIP() << "no test server (tests/pg/with-server.sh)";
        where = store::Location::Parse(fresh);
        desk = store::OpenStore(where);
        other = store::OpenStore(where);
        data.facilities.push_back(std::make_unique<CKivo>(MakeFacility(1, "大会議室")));
        data.reserves.push_back(std::make_unique<CReserve>(MakeReserve("青葉", 1, 2030, 1, 7, 9, 0, 10, 0)));
        data.reserves.push_back(std::make_unique<CReserve>(MakeReserve("東雲", 1, 2030, 1, 7, 10, 0, 11, 0)));
    }
    static std::string Bytes(const RegisterData& d) { return StoreRegister(d.facilities, d.reserves, d.users); }
    // One change by the given store: read if needed, change, write.
    store::Status Change(store::IRegisterStore& s, RegisterData* d, bool inSync,
                         const std::function<void(RegisterData&)>& change, store::Reading* reading = nullptr) {
        store::Status st;
        auto tx = s.Begin(&st);
        if (!tx) return st;
        StoreFacts facts;
        const store::Reading r = tx->ReReadIfChanged(d, inSync, &facts, &st);
        if (reading) *reading = r;
        if (!st.ok()) return st;
        change(*d);
        return tx->Write(*d, &facts, nullptr, nullptr);
    }
    testutil::TempDir dir;
    store::Location where;
    std::unique_ptr<store::IRegisterStore> desk, other;
    RegisterData data;
};

TEST_P(Store, AMissingRegisterIsNotFoundAndNotLocked) {
    RegisterData d;
    EXPECT_EQ(desk->Read(&d, nullptr).cause, store::Cause::FileNotFound);
    store::Status st;
    EXPECT_EQ(desk->Begin(&st), nullptr);
    EXPECT_EQ(st.cause, store::Cause::FileNotFound);
}

TEST_P(Store, WhatIsWrittenIsReadBackByAnotherDesk) {
    ASSERT_TRUE(desk->Replace(data).ok());
    RegisterData d;
    ASSERT_TRUE(other->Read(&d, nullptr).ok());
    EXPECT_EQ(Bytes(d), Bytes(data));
}

TEST_P(Store, AChangeReadsOnlyWhatAnotherDeskChanged) {
    ASSERT_TRUE(desk->Replace(data).ok());
    RegisterData mine;
    ASSERT_TRUE(desk->Read(&mine, nullptr).ok());
    store::Reading reading;
    // Nobody else wrote: the desk's records stay, and its change is saved.
    ASSERT_TRUE(Change(*desk, &mine, true, [](RegisterData& d) { d.reserves[0]->m_bPaid = 1; }, &reading).ok());
    EXPECT_EQ(reading, store::Reading::Unchanged);
    // Another desk's change is read before this desk's own, and both stay.
    RegisterData theirs;
    ASSERT_TRUE(other->Read(&theirs, nullptr).ok());
    ASSERT_TRUE(Change(*other, &theirs, true, [](RegisterData& d) { d.reserves[1]->m_strPurpose = "会議"; }).ok());
    ASSERT_TRUE(Change(*desk, &mine, true, [](RegisterData& d) { d.reserves[1]->m_nFee = 500; }, &reading).ok());
    EXPECT_EQ(reading, store::Reading::Read);
    RegisterData end;
    ASSERT_TRUE(other->Read(&end, nullptr).ok());
    EXPECT_EQ(end.reserves[0]->m_bPaid, 1);
    EXPECT_EQ(end.reserves[1]->m_strPurpose, "会議");
    EXPECT_EQ(end.reserves[1]->m_nFee, 500);
    EXPECT_EQ(Bytes(end), Bytes(mine));
}

TEST_P(Store, AQuietRefreshHandsBackWhatItReplaced) {
    ASSERT_TRUE(desk->Replace(data).ok());
    RegisterData mine, replaced;
    ASSERT_TRUE(desk->Read(&mine, nullptr).ok());
    EXPECT_EQ(desk->ReadIfChanged(&mine, &replaced, nullptr), store::Reading::Unchanged);
    RegisterData theirs;
    ASSERT_TRUE(other->Read(&theirs, nullptr).ok());
    ASSERT_TRUE(Change(*other, &theirs, true, [](RegisterData& d) {
                    d.reserves.erase(d.reserves.begin());
                    d.reserves.push_back(std::make_unique<CReserve>(MakeReserve("白樺", 1, 2030, 1, 8, 9, 0, 10, 0)));
                }).ok());
    StoreFacts facts;
    EXPECT_EQ(desk->ReadIfChanged(&mine, &replaced, &facts), store::Reading::Read);
    EXPECT_EQ(Bytes(mine), Bytes(theirs));
    // A server's store fills the records again in place: none replaced.
    EXPECT_EQ(replaced.reserves.size(), where.kind() == store::Kind::File ? 2u : 0u);
    // The desk that removed one changes the record after it: still the one it meant.
    ASSERT_TRUE(Change(*other, &theirs, true, [](RegisterData& d) { d.reserves[1]->m_nFee = 7; }).ok());
    RegisterData end;
    ASSERT_TRUE(desk->Read(&end, nullptr).ok());
    EXPECT_EQ(Bytes(end), Bytes(theirs));
}

TEST_P(Store, EveryByteOfTextAndTheLimitsOfNumbersComeBackAsTheyWent) {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    data.facilities[0]->m_nMaxPeople = 65535;
    CReserve& r = *data.reserves[0];
    r.m_strUser = bytes;
    r.m_strPurpose = "'; DROP TABLE reservations; --\\%_$1";
    r.m_nFee = r.m_nSpare = 65535;
    r.m_timeStart = INT32_MIN;
    r.m_timeEnd = INT32_MAX;
    auto u = std::make_unique<CKivoUser>();
    u->m_strName = bytes;
    u->m_strMemo = std::string(70000, '\x81');
    data.users.push_back(std::move(u));
    ASSERT_TRUE(desk->Replace(data).ok());
    RegisterData d;
    ASSERT_TRUE(other->Read(&d, nullptr).ok());
    EXPECT_EQ(Bytes(d), Bytes(data));
    // And a change that writes them again.
    ASSERT_TRUE(Change(*other, &d, true, [](RegisterData& x) { x.users[0]->m_strTel = "0"; }).ok());
    RegisterData e;
    ASSERT_TRUE(desk->Read(&e, nullptr).ok());
    EXPECT_EQ(Bytes(e), Bytes(d));
}

TEST_P(Store, AHeldLockIsASharingViolationAfterTheWait) {
    ASSERT_TRUE(desk->Replace(data).ok());
    store::Status st;
    auto held = desk->Begin(&st);
    ASSERT_NE(held, nullptr);
    const int wait = fileio::LockWaitMs();
    fileio::SetLockWaitMs(50);
    EXPECT_EQ(other->Begin(&st), nullptr);
    fileio::SetLockWaitMs(wait);
    EXPECT_EQ(st.cause, store::Cause::SharingViolation);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Store, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A server's location as the profile keeps it and the windows show it: no
// password, whatever way it was given; one key for every name of it.
TEST(Location, AServerLocationKeepsNoPasswordAndIsTitledNameAtHost) {
    const store::Location l = store::Location::Parse(
        "postgresql://desk:s%40cret@db.example:5433/orvalis?register=hall%20A&sslmode=require&password=x");
    EXPECT_EQ(l.kind(), store::Kind::Server);
    EXPECT_EQ(l.Text(), "postgresql://desk@db.example:5433/orvalis?register=hall%20A&sslmode=require");
    EXPECT_EQ(l.Title(), "hall A@db.example");
    EXPECT_EQ(l.Key(), store::Location::Parse("postgres://db.example:5433/orvalis?sslmode=disable&register=hall A").Key());
    EXPECT_NE(l.Key(), store::Location::Parse("postgres://db.example:5433/orvalis?register=hall B").Key());
    EXPECT_EQ(store::Location::Parse("postgresql:///db?host=/run/pg&register=r").Title(), "r@localhost");
    EXPECT_EQ(store::Location::Parse("postgresql:///db?register=a%2fb%2Fc%3f%09d%4").Title(), "a/b/c?\td%4@localhost");
    // A file's desk follows the file and the folder a save renames into.
    testutil::TempDir dir;
    const std::string reg = fileio::Resolve(dir.File("reg.kv"));
    EXPECT_EQ(store::OpenStore(store::Location::Parse(reg))->WatchPaths(),
              (std::vector<std::string>{reg, fileio::Resolve(dir.path())}));
}

}  // namespace

namespace {

// The server ends a desk's session in the middle of its change: nothing of
// the change stands, the desk is told the connection went (not that the
// outcome is unknown: it never reached COMMIT), and its next change connects
// again and goes through.
TEST(ServerStore, AConnectionLostInTheMiddleOfAChangeWritesNothingAndTheDeskGoesOn) {
    testutil::TempDir dir;
    const std::string session = "lost" + std::to_string(getpid());
    const std::string text = testutil::ServerRegister(session);
    if (text.empty()) GTEST_SKIP() << "no test server (tests/pg/with-server.sh)";
    const store::Location where = store::Location::Parse(text + "&application_name=" + session);
    auto desk = store::OpenStore(where);
    RegisterData data;
    data.facilities.push_back(std::make_unique<CKivo>(MakeFacility(1, "大会議室")));
    ASSERT_TRUE(desk->Replace(data).ok());
    store::Status st;
    auto tx = desk->Begin(&st);
    ASSERT_NE(tx, nullptr);
    data.reserves.push_back(std::make_unique<CReserve>(MakeReserve("青葉", 1, 2030, 1, 7, 9, 0, 10, 0)));
    const auto endSession = [&] {
        return testutil::ServerSql("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = '" +
                                   session + "'");
    };
    ASSERT_EQ(endSession(), "");
    st = tx->Write(data, nullptr, nullptr, nullptr);
    EXPECT_EQ(st.cause, store::Cause::ConnectionLost);
    EXPECT_FALSE(st.unknown);
    tx.reset();
    RegisterData seen;
    ASSERT_TRUE(store::OpenStore(store::Location::Parse(text))->Read(&seen, nullptr).ok());
    EXPECT_TRUE(seen.reserves.empty());
    tx = desk->Begin(&st);
    ASSERT_NE(tx, nullptr) << static_cast<int>(st.cause);
    StoreFacts facts;
    tx->ReReadIfChanged(&data, false, &facts, &st);
    data.reserves.push_back(std::make_unique<CReserve>(MakeReserve("青葉", 1, 2030, 1, 7, 9, 0, 10, 0)));
    EXPECT_TRUE(tx->Write(data, nullptr, nullptr, nullptr).ok());
    tx.reset();
    ASSERT_TRUE(store::OpenStore(store::Location::Parse(text))->Read(&seen, nullptr).ok());
    EXPECT_EQ(seen.reserves.size(), 1u);
    // Ended while the desk sat idle: its next change connects again by itself.
    ASSERT_EQ(endSession(), "");
    EXPECT_NE(desk->Begin(&st), nullptr) << static_cast<int>(st.cause);
}

}  // namespace

