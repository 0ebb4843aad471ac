// Where queue managers live: VXIC_QMGRS and vxicSetQMgrLocation, their refusals, and the file
// store's refusal of files that are not a queue manager's.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "vxic_fixture.h"

namespace vxic::test {
namespace {

// The handle is reset first, so after a failed connect the caller can still pass it to disconnect,
// which then skips it.
Codes connectTo(const std::string& name, int32_t* hconn) {
  Codes c;
  *hconn = VX_HCONN_UNUSABLE;
  VXCONN(name.c_str(), hconn, &c.cc, &c.rc);
  return c;
}

void disconnect(int32_t* hconn) {
  Codes c;
  if (*hconn != VX_HCONN_UNUSABLE) VXDISC(hconn, &c.cc, &c.rc);
}

// The location stays a raw pointer so that a test can pass null.
Codes setLocation(const std::string& name, const char* location) {
  Codes c;
  vxicSetQMgrLocation(name.c_str(), location, &c.cc, &c.rc);
  return c;
}

TEST(LocationsTest, TheEnvironmentPlacesListedNamesAndRefusesBadEntries) {
  // "%" stands for the name connected to.
  struct Case {
    const char* entries;
    Codes expected;
  } cases[] = {
      {"%=memory", kOk},
      {";;%=memory;", kOk},
      {"OTHER=memory", kOk},
      {"%", failed(VX_RC_LOCATION)},
      {"=memory", failed(VX_RC_LOCATION)},
      {"%=", failed(VX_RC_LOCATION)},
      {"%=file:", failed(VX_RC_LOCATION)},
      {"BAD NAME=memory;%=memory", failed(VX_RC_LOCATION)},
      {"OTHER=nowhere;%=memory", failed(VX_RC_LOCATION)},
      {"%=ftp://host/x", failed(VX_RC_LOCATION_SCHEME)},
      {"%=file:/nonexistent-folder/x.db", failed(VX_RC_STORE_UNREACHABLE)},
      {"%=postgres:vxic", failed(VX_RC_LOCATION)},
      {"%=postgresql:///vxic?host=/nonexistent-folder", failed(VX_RC_STORE_UNREACHABLE)},
  };
  // Each case needs a fresh name, because a successful connect attaches the store for good and
  // later connects no longer read VXIC_QMGRS. Each entry is checked, so "BAD NAME=memory;%=memory"
  // fails although its second entry is good, while "OTHER=memory" succeeds because an unlisted
  // name falls back to memory.
  for (const Case& c : cases) {
    std::string name = freshQMgrName(), entries = c.entries;
    // Puts the name in place of each "%", and ends only because the name itself contains none.
    for (size_t at; (at = entries.find('%')) != std::string::npos;) entries.replace(at, 1, name);
    setenv("VXIC_QMGRS", entries.c_str(), 1);
    int32_t hconn;
    EXPECT_EQ(connectTo(name, &hconn), c.expected) << entries;
    disconnect(&hconn);
  }
  unsetenv("VXIC_QMGRS");
}

TEST(LocationsTest, AFailedFirstConnectionAttachesNothingAndTheNextOneTriesAgain) {
  std::string name = freshQMgrName();
  setenv("VXIC_QMGRS", (name + "=file:/nonexistent-folder/x.db").c_str(), 1);
  int32_t hconn;
  EXPECT_EQ(connectTo(name, &hconn), failed(VX_RC_STORE_UNREACHABLE));
  // The same name now gets a folder that exists. The connect can succeed only if the failed
  // attempt left no store attached to the name.
  setenv("VXIC_QMGRS", (name + "=file:" + storeFolder() + "/" + name + ".db").c_str(), 1);
  EXPECT_EQ(connectTo(name, &hconn), kOk);
  unsetenv("VXIC_QMGRS");
  disconnect(&hconn);
}

TEST(LocationsTest, ASetLocationWinsOverTheEnvironmentUntilTheFirstConnection) {
  std::string name = freshQMgrName();
  std::string file = "file:" + storeFolder() + "/" + name + ".db";
  // The environment names a place that cannot be opened, so the later successful connect shows
  // that the set location was used instead.
  setenv("VXIC_QMGRS", (name + "=file:/nonexistent-folder/x.db").c_str(), 1);
  EXPECT_EQ(setLocation(name, "nowhere"), failed(VX_RC_LOCATION));
  EXPECT_EQ(setLocation(name, "pigeon:x"), failed(VX_RC_LOCATION_SCHEME));
  EXPECT_EQ(setLocation(name, nullptr), failed(VX_RC_LOCATION));
  EXPECT_EQ(setLocation("BAD NAME", "memory"), failed(VX_RC_QMGR_NAME));
  EXPECT_EQ(setLocation(name, "memory"), kOk);
  EXPECT_EQ(setLocation(name, file.c_str()), kOk);  // the last one set counts
  int32_t hconn;
  ASSERT_EQ(connectTo(name, &hconn), kOk);
  unsetenv("VXIC_QMGRS");
  struct stat st{};
  // The file exists only if the second accepted location replaced "memory", which would have made
  // none.
  ASSERT_EQ(stat((storeFolder() + "/" + name + ".db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Once attached, the name keeps its location.
  EXPECT_EQ(setLocation(name, file.c_str()), kOk);
  // An attached name accepts only the text it was attached with: the same file string passes
  // above, "memory" differs and is refused.
  EXPECT_EQ(setLocation(name, "memory"), failed(VX_RC_LOCATION_FIXED));
  disconnect(&hconn);
}

TEST(LocationsTest, AFileThatIsNotAQueueManagersIsRefused) {
  const std::string folder = storeFolder();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a connect reads it.
  std::ofstream(folder + "/text.db") << "not a database, but long enough to look like a header "
                                        "of some kind to anyone who reads only its first bytes";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/other.db").c_str(), &db), SQLITE_OK);
  // This makes a genuine SQLite database, so its refusal must come from what it holds and not from
  // its format.
  sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  // A queue manager's file of a newer layout.
  std::string newer = freshQMgrName();
  // The first connect lets the store make a proper file, so that the version number changed below
  // is the one thing wrong with it.
  ASSERT_EQ(setLocation(newer, ("file:" + folder + "/newer.db").c_str()), kOk);
  int32_t hconn;
  ASSERT_EQ(connectTo(newer, &hconn), kOk);
  disconnect(&hconn);
  ASSERT_EQ(sqlite3_open((folder + "/newer.db").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  for (const char* file : {"text.db", "other.db", "newer.db"}) {
    // A fresh name makes the store open the file anew. The name used to make newer.db is still
    // attached to its store and would connect without checking the file again.
    std::string name = freshQMgrName();
    ASSERT_EQ(setLocation(name, ("file:" + folder + "/" + file).c_str()), kOk);
    EXPECT_EQ(connectTo(name, &hconn), failed(VX_RC_STORE_LAYOUT)) << file;
    disconnect(&hconn);
  }
}

}  // namespace
}  // namespace vxic::test
