// Loads through node 1 of the private Galera cluster, read back on every node
// with wsrep_sync_wait set, so that a node is read only after it applied
// everything the cluster had ordered.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conversion/ConversionOutcome.h"
#include "mysql/server/MySqlDatabase.h"
#include "records/AdoType.h"
#include "support/FaultProxy.h"
#include "support/LiveServer.h"
#include "support/LoopbackPort.h"
#include "support/Recording.h"
#include "support/Tables.h"

using namespace tabulift;
using test_support::CheckClient;
using test_support::ClusterNodes;
using test_support::Ids;
using test_support::MakeRecordSet;
using test_support::Quoted;
using test_support::Src;
using test_support::operator+;

namespace {

const std::string kKeyed = "CREATE TABLE T (id int PRIMARY KEY, name varchar(20) NOT NULL)";
const std::string kKeyless = "CREATE TABLE T (id int, name varchar(20))";
const std::string kOldRows = "INSERT INTO T VALUES (3,'old'), (4,'old'), (10,'old'), (17,'old'), (24,'old')";
const std::string kLong(300, 'L');

// Arms the relay once the load told `atRow` rows done: the answer to the
// next statement of that kind is lost.
struct LoseAnswerAfter : Progress {
  LoseAnswerAfter(test_support::FaultProxy& relay, test_support::FaultProxy::Kind kind, int64_t atRow)
      : relay(relay), kind(kind), atRow(atRow) {}
  void SetTableValue(int64_t row) override {
    if (!armed && row >= atRow) relay.Arm(test_support::FaultProxy::Fault::LoseAnswer, kind);
    armed = armed || row >= atRow;
  }
  test_support::FaultProxy& relay;
  test_support::FaultProxy::Kind kind;
  int64_t atRow;
  bool armed = false;
};

class Cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    TABULIFT_REQUIRE_CLUSTER(cluster_);
    ASSERT_GE(cluster_.nodes.size(), 2u);
    scratch_ = std::make_unique<test_support::ScratchDatabase>(cluster_.nodes[adminNode_], "c_");
    ConnectReaders();
    db_ = std::make_unique<MySqlDatabase>(messenger_);
    db_->ServerName = cluster_.nodes[0].host;
    db_->PortNo = cluster_.nodes[0].port;
    db_->UserId = cluster_.nodes[0].user;
    db_->Password = cluster_.nodes[0].password;
    db_->DbName = scratch_->Name();
  }

  void TearDown() override {
    readers_.clear();
    scratch_.reset();
  }

  // A reading connection to every node.
  void ConnectReaders() {
    readers_.clear();
    for (const auto& node : cluster_.nodes) {
      readers_.push_back(std::make_unique<CheckClient>(node));
      readers_.back()->Exec("SET SESSION wsrep_sync_wait = 15");
      // A read waits for the node to apply what the cluster ordered before
      // it, the new database too; USE alone does not wait.
      readers_.back()->Scalar("SELECT COUNT(*) FROM information_schema.SCHEMATA");
      readers_.back()->Exec("USE " + Quoted(scratch_->Name()));
    }
  }

  CheckClient& Node(size_t i) { return *readers_[i]; }
  CheckClient& First() { return scratch_->Sql(); }

  // Rows and a checksum of their contents.
  std::string State(size_t node, const std::string& table = "T") {
    return Node(node).Scalar("SELECT CONCAT(COUNT(*), ' ', COALESCE(SUM(CRC32(CONCAT_WS('|', id, name))), 0)) FROM " +
                             Quoted(table));
  }

  // Every node holds `rows` rows in T, and the same ones.
  void ExpectEveryNodeHolds(int64_t rows, const std::string& what) {
    const std::string first = State(0);
    EXPECT_EQ(first.substr(0, first.find(' ')), std::to_string(rows)) << what;
    for (size_t i = 1; i < readers_.size(); ++i) EXPECT_EQ(State(i), first) << what << ", node " << i + 1;
  }

  TransferReport Load(const std::vector<std::string>& setup, const std::vector<Src>& rows,
                      const TransferOptions& options) {
    First().Exec("DROP TABLE IF EXISTS T");
    for (const std::string& s : setup) First().Exec(s);
    std::vector<std::vector<Value>> values;
    values.reserve(rows.size());
    for (const Src& r : rows) values.push_back({Value::OfInteger(r.id), r.name ? Value::OfText(r.name) : Value()});
    auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
    return db_->TransferData(*rs, "T", options);
  }

  // "host:port,host:port,...": every node, node 1 first.
  std::string EveryNode() const {
    std::string list;
    for (const auto& node : cluster_.nodes)
      list += (list.empty() ? "" : ",") + node.host + ":" + std::to_string(node.port);
    return list;
  }

  // Runs `sql` on every node.
  void OnEveryNode(const std::string& sql) {
    for (auto& r : readers_) r->Exec(sql);
  }

  ClusterNodes cluster_;
  size_t adminNode_ = 0;  // the node the test's database is made and dropped through
  test_support::RecordingMessenger messenger_;
  std::unique_ptr<test_support::ScratchDatabase> scratch_;
  std::vector<std::unique_ptr<CheckClient>> readers_;
  std::unique_ptr<MySqlDatabase> db_;
};

TEST_F(Cluster, EveryNodeHoldsWhatTheReportSaysInBothModes) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;
    std::vector<Src> rows;
    ExistingTable ifExists;
    int64_t stoppedAt;  // as row by row leaves it
  };
  const std::vector<Case> cases = {
      {"new table", {}, Ids(1, 2000), ExistingTable::Overwrite, 0},
      {"overwrite of a keyed table", {kKeyed, kOldRows}, Ids(1, 2000), ExistingTable::Overwrite, 0},
      // Without an explicit rollback of the refused statement, its rows
      // before the duplicate stay in the write set: the connected node then
      // leaves the cluster as inconsistent.
      {"merge, duplicate keys in the file and the table",
       {kKeyed, kOldRows},
       Ids(1, 1500) + Ids(700, 710) + Ids(1501, 2000),
       ExistingTable::Merge,
       0},
      {"merge, a too long value at row 500 (strict mode)",
       {kKeyed},
       Ids(1, 499) + std::vector<Src>{{500, kLong.c_str()}} + Ids(501, 2000),
       ExistingTable::Merge,
       500},
  };
  for (const Case& c : cases) {
    TransferOptions rowByRow;
    rowByRow.IfExists = c.ifExists;
    TransferOptions fast = rowByRow;
    fast.Fast = true;
    const TransferReport expected = Load(c.setup, c.rows, rowByRow);
    EXPECT_EQ(expected.StoppedAtRow, c.stoppedAt) << c.what;
    const int64_t oldRows = c.ifExists == ExistingTable::Merge && c.setup.size() > 1 ? 5 : 0;
    ExpectEveryNodeHolds(expected.RowsStored + oldRows, std::string(c.what) + ", row by row");
    const std::string rowByRowState = State(0);

    // Fast through node 1, and over three connections, one to each node.
    TransferOptions spread = fast;
    spread.Jobs = 3;
    spread.FastRowsPerCommit = 300;
    for (const bool overNodes : {false, true}) {
      db_->ServerName = overNodes ? EveryNode() : cluster_.nodes[0].host;
      const TransferReport got = Load(c.setup, c.rows, overNodes ? spread : fast);
      db_->ServerName = cluster_.nodes[0].host;
      const std::string what = std::string(c.what) + (overNodes ? ", fast over every node" : ", fast");
      EXPECT_TRUE(got.FastModeUsed) << what;
      // Without --jobs a cluster takes two connections; an overwritten
      // table has no key to split its rows by.
      EXPECT_EQ(got.Connections, c.ifExists == ExistingTable::Merge ? (overNodes ? 3 : 2) : 1) << what;
      EXPECT_EQ(got.RowsStored, expected.RowsStored) << what;
      EXPECT_EQ(got.DuplicatesSkipped, expected.DuplicatesSkipped) << what;
      EXPECT_EQ(got.StoppedAtRow, expected.StoppedAtRow) << what;
      EXPECT_EQ(got.ServerError, expected.ServerError) << what;
      ExpectEveryNodeHolds(got.RowsStored + oldRows, what);
      EXPECT_EQ(State(0), rowByRowState) << what;
      for (auto& node : readers_)
        EXPECT_EQ(node->Rows("SHOW STATUS LIKE 'wsrep_local_state_comment'").at(0).at(1), "Synced") << what;
    }
  }
}

TEST_F(Cluster, ACommitTheClusterRefusesIsNeverCountedAsStored) {
  struct Case {
    const char* what;
    std::string limit, unlimit;  // SET GLOBAL on every node, and back
    std::vector<std::string> setup;
    int rows;
    bool refusalsExpected;  // the limit could not be foreseen from the rows sent
  };
  const std::vector<Case> cases = {
      // Read before loading: commits are sized under it.
      {"wsrep_max_ws_rows 10000",
       "SET GLOBAL wsrep_max_ws_rows = 10000",
       "SET GLOBAL wsrep_max_ws_rows = 0",
       {},
       200000,
       false},
      // The table's wide default makes each row's write set forty times
      // bigger than the values sent: commits are refused until small enough.
      {"wsrep_max_ws_size 4 MB, wide default column",
       "SET GLOBAL wsrep_max_ws_size = 4194304",
       "SET GLOBAL wsrep_max_ws_size = 2147483647",
       {"CREATE TABLE T (id int PRIMARY KEY, name varchar(20), pad varchar(2000) DEFAULT (REPEAT('x', 2000)))"},
       30000,
       true},
  };
  for (const Case& c : cases) {
    OnEveryNode(c.limit);
    TransferOptions fast;
    fast.IfExists = ExistingTable::Merge;
    fast.Fast = true;
    const TransferReport r = Load(c.setup, Ids(1, c.rows), fast);
    OnEveryNode(c.unlimit);
    // Never more in the report than on the nodes; here, everything.
    ExpectEveryNodeHolds(r.RowsStored, c.what);
    EXPECT_TRUE(r.Whole()) << c.what << ": " << r.RowsStored << " stored, error " << r.ServerError << " "
                           << r.ServerMessage;
    EXPECT_EQ(r.Retries > 0, c.refusalsExpected) << c.what << ": " << r.Retries << " retries";
  }
}

TEST_F(Cluster, TheReportSaysWhatTheClusterDoesNotReplicateOrReplicatesSlowly) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;
    ExistingTable ifExists;
    const char* note;  // a piece of the report's cluster note, "" for none
    bool notReplicated;
    Arrival arrival;
  };
  const std::vector<Case> cases = {
      {"merge into MyISAM",
       {"CREATE TABLE T (id int PRIMARY KEY, name varchar(20)) ENGINE=MyISAM"},
       ExistingTable::Merge,
       "engine MyISAM is not replicated by the cluster",
       true,
       Arrival::Incomplete},
      {"new table without a key", {}, ExistingTable::Overwrite, "no primary key", false, Arrival::Accounted},
      {"merge into a keyed InnoDB table", {kKeyed}, ExistingTable::Merge, "", false, Arrival::Whole},
  };
  for (const Case& c : cases) {
    TransferOptions options;
    options.IfExists = c.ifExists;
    const TransferReport r = Load(c.setup, Ids(1, 100), options);
    EXPECT_EQ(r.RowsStored, 100) << c.what;
    EXPECT_EQ(r.NotReplicated, c.notReplicated) << c.what;
    if (*c.note)
      EXPECT_NE(r.ClusterNote.find(c.note), std::string::npos) << c.what << ": " << r.ClusterNote;
    else
      EXPECT_EQ(r.ClusterNote, "") << c.what;
    if (c.notReplicated) {
      EXPECT_EQ(State(1), "0 0") << c.what << ": the note is true";
    }

    ConversionOutcome outcome;
    outcome.tables.push_back({"Sheet1", "T", TableResult::State::Ended, r, ""});
    EXPECT_EQ(outcome.Judged(), c.arrival) << c.what;
    if (*c.note) {
      EXPECT_NE(outcome.Message().find(c.note), std::string::npos) << c.what << ": " << outcome.Message();
    }
  }
}

TEST_F(Cluster, ConflictsWithAWriterOnAnotherNodeAreRetriedAndNoRowIsLost) {
  // Another client inserts rows with the same keys through node 2 while the
  // load goes through node 1: the cluster aborts whichever transaction
  // certifies second.
  for (const bool fast : {true, false}) {
    const int rows = fast ? 20000 : 2000;
    const std::string what = fast ? "fast" : "row by row";
    First().Exec("DROP TABLE IF EXISTS T");
    First().Exec(kKeyed);
    Node(1).Scalar("SELECT COUNT(*) FROM T");  // node 2 has the table
    const int64_t abortsBefore =
        std::stoll(First().Rows("SHOW STATUS LIKE 'wsrep_local_bf_aborts'").at(0).at(1).value()) +
        std::stoll(First().Rows("SHOW STATUS LIKE 'wsrep_local_cert_failures'").at(0).at(1).value());

    std::atomic<bool> done{false};
    std::atomic<int> writerCommits{0};
    std::thread writer([&] {
      CheckClient w(cluster_.nodes[1], scratch_->Name());
      for (int k = 0; !done; ++k) {
        // Small transactions of ids spread over the source's range.
        std::string values;
        for (int j = 0; j < 20; ++j) {
          const int id = 1 + (k * 7919 + j * 104729) % rows;
          values += (values.empty() ? "(" : ",(") + std::to_string(id) + ",'w')";
        }
        if (w.TryExec("INSERT IGNORE INTO T VALUES " + values) == 0) ++writerCommits;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    TransferOptions options;
    options.IfExists = ExistingTable::Merge;
    options.Fast = fast;
    options.FastRowsPerStatement = 200;
    std::vector<std::vector<Value>> values;
    for (int i = 1; i <= rows; ++i) values.push_back({Value::OfInteger(i), Value::OfText("src")});
    auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
    const TransferReport r = db_->TransferData(*rs, "T", options);
    done = true;
    writer.join();
    const int64_t abortsAfter =
        std::stoll(First().Rows("SHOW STATUS LIKE 'wsrep_local_bf_aborts'").at(0).at(1).value()) +
        std::stoll(First().Rows("SHOW STATUS LIKE 'wsrep_local_cert_failures'").at(0).at(1).value());

    EXPECT_TRUE(r.Complete()) << what << ": " << r.RowsStored << " stored, " << r.DuplicatesSkipped
                              << " duplicates, error " << r.ServerError << " " << r.ServerMessage;
    EXPECT_GT(writerCommits.load(), 0) << what;
    // Every source row is there, as the load stored it or as the writer did.
    ExpectEveryNodeHolds(rows, what);
    EXPECT_EQ(Node(2 % readers_.size()).Scalar("SELECT COUNT(*) FROM T WHERE name = 'src'"),
              std::to_string(r.RowsStored))
        << what;
    // A retry follows an abort of the load's transaction on node 1; row by
    // row the server retries an aborted autocommit statement once itself,
    // so not every abort reaches the load.
    const int64_t aborts = abortsAfter - abortsBefore;
    EXPECT_LE(r.Retries, aborts) << what;
    if (fast && aborts > 0) {
      EXPECT_GT(r.Retries, 0) << what << ": " << aborts << " aborts";
    }
  }
}

TEST_F(Cluster, AHostListLoadsThroughTheFirstNodeThatAnswers) {
  test_support::LoopbackPort closed(false);
  std::string list = "127.0.0.1:" + std::to_string(closed.Port());
  for (size_t i = readers_.size(); i-- > 1;) list += ",127.0.0.1:" + std::to_string(cluster_.nodes[i].port);
  db_->ServerName = list;
  EXPECT_EQ(db_->OpenConnection(false)->QueryColumn("SELECT @@port"),
            std::vector<std::string>{std::to_string(cluster_.nodes.back().port)});
  TransferOptions fast;
  fast.Fast = true;
  const TransferReport r = Load({kKeyed}, Ids(1, 3000), fast);
  EXPECT_EQ(r.RowsStored, 3000);
  ExpectEveryNodeHolds(3000, "through " + list);
}

TEST_F(Cluster, AHostListPassesOverANodeThatIsNotReady) {
  // Cut off from the others, node 1 is up and answers, but outside the
  // primary component: wsrep_ready=OFF, and statements refused with 1047.
  ASSERT_EQ(cluster_.nodes.size(), 3u);
  struct Isolated {
    CheckClient& node;
    const ClusterNodes& cluster;
    explicit Isolated(CheckClient& n, const ClusterNodes& c) : node(n), cluster(c) {
      node.Exec("SET GLOBAL wsrep_provider_options = 'gmcast.isolate = 1'");
    }
    ~Isolated() {
      node.Exec("SET GLOBAL wsrep_provider_options = 'gmcast.isolate = 0'");
      EXPECT_TRUE(cluster.Settle()) << "node 1 did not join again";
    }
  };
  CheckClient admin(cluster_.nodes[0]);
  {
    Isolated isolated(admin, cluster_);
    bool notReady = false;
    for (int i = 0; i < 300 && !notReady; ++i) {
      notReady = admin.Rows("SHOW STATUS LIKE 'wsrep_ready'").at(0).at(1) == "OFF";
      if (!notReady) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(notReady) << "node 1 stayed ready";
    db_->ServerName = EveryNode();
    EXPECT_EQ(db_->OpenConnection(false)->QueryColumn("SELECT @@port"),
              std::vector<std::string>{std::to_string(cluster_.nodes[1].port)});
    TransferOptions fast;
    fast.IfExists = ExistingTable::Merge;
    fast.Fast = true;
    std::vector<std::vector<Value>> values;
    for (int i = 1; i <= 3000; ++i) values.push_back({Value::OfInteger(i), Value::OfText("src")});
    auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
    Node(1).Exec("DROP TABLE IF EXISTS T");
    Node(1).Exec(kKeyed);
    const TransferReport r = db_->TransferData(*rs, "T", fast);
    EXPECT_TRUE(r.Whole()) << r.RowsStored << " stored, error " << r.ServerError << " " << r.ServerMessage;
    EXPECT_EQ(r.FailoverNote, "");
    EXPECT_EQ(State(1).substr(0, 5), "3000 ");
    EXPECT_EQ(State(2), State(1));
  }
  // Back in the cluster, node 1 has caught up.
  EXPECT_EQ(State(0), State(1));
}

// Nodes killed as by a crash in the middle of a load, and started again
// afterwards (so the tests after these still find three nodes). The test's
// database is made and dropped through the last node, which stays up.
class ClusterFailover : public Cluster {
 protected:
  ClusterFailover() { adminNode_ = 2; }

  // Kills node `victim` once the load passed source row `atRow`.
  struct Killer : Progress {
    const ClusterNodes* cluster = nullptr;
    size_t victim = 0;
    int64_t atRow = 0;
    bool killed = false;
    void SetTableValue(int64_t row) override {
      if (!killed && row >= atRow) killed = cluster->Kill(victim);
    }
  };

  // Starts the killed node again whatever the test's outcome.
  struct Revive {
    const ClusterNodes& cluster;
    size_t node;
    ~Revive() { EXPECT_TRUE(cluster.Rejoin(node)) << "node " << node + 1 << " did not come back"; }
  };

  // Loads `rows` rows (ids 1 to rows, name "src") into T, which holds
  // kOldRows, through `hosts`, with node `victim` killed after a third of
  // them.
  TransferReport LoadAndKill(const std::string& hosts, size_t victim, const TransferOptions& options, int rows = 30000,
                             const std::string& table = kKeyed) {
    Killer killer;
    killer.cluster = &cluster_;
    killer.victim = victim;
    killer.atRow = rows / 3;
    const TransferReport r = LoadRows(hosts, options, rows, table, killer);
    EXPECT_TRUE(killer.killed) << "node " << victim + 1 << " was not killed";
    return r;
  }

  // The same, telling `progress` the rows as they go.
  TransferReport LoadRows(const std::string& hosts, const TransferOptions& options, int rows, const std::string& table,
                          Progress& progress) {
    First().Exec("DROP TABLE IF EXISTS T");
    First().Exec(table);
    First().Exec(kOldRows);
    for (auto& node : readers_) node->Scalar("SELECT COUNT(*) FROM T");  // every node has the table
    std::vector<std::vector<Value>> values;
    for (int i = 1; i <= rows; ++i) values.push_back({Value::OfInteger(i), Value::OfText("src")});
    auto rs = MakeRecordSet({{"id", ado::Integer, {}}, {"name", ado::VarWChar, {}}}, values);
    db_->ServerName = hosts;
    return db_->TransferData(*rs, "T", options, progress);
  }

  // The report of a Merge of `rows` rows, and every node but `dead`, as
  // after an undisturbed load.
  void ExpectAsUndisturbed(const TransferReport& r, size_t dead, const std::string& what, int rows, bool keyed) {
    const int64_t skipped = keyed ? 5 : 0;
    EXPECT_TRUE(r.Complete()) << what << ": " << r.RowsStored << " stored, error " << r.ServerError << " "
                              << r.ServerMessage;
    EXPECT_EQ(r.RowsStored, rows - skipped) << what;
    EXPECT_EQ(r.DuplicatesSkipped, skipped) << what;
    EXPECT_EQ(r.RowsInDoubt, 0) << what;
    EXPECT_EQ(r.Warnings, 0) << what;
    ExpectUndisturbedEndState(dead, what, rows, keyed);
  }

  // Every node but `dead` holds the rows of an undisturbed load of `rows`
  // rows: into a keyed table the five old rows stay and their ids' source
  // rows are skipped; without a key every source row is added.
  void ExpectUndisturbedEndState(size_t dead, const std::string& what, int rows = 30000, bool keyed = true) {
    const int64_t n = rows;
    const std::string expected =
        keyed ? std::to_string(n) + " " + std::to_string(n - 5) + " " + std::to_string(n * (n + 1) / 2)
              : std::to_string(n + 5) + " " + std::to_string(n) + " " +
                    std::to_string(n * (n + 1) / 2 + 3 + 4 + 10 + 17 + 24);
    for (size_t i = 0; i < readers_.size(); ++i) {
      if (i == dead) continue;
      EXPECT_EQ(Node(i).Scalar("SELECT CONCAT(COUNT(*), ' ', SUM(name = 'src'), ' ', SUM(id)) FROM T"), expected)
          << what << ", node " << i + 1;
    }
  }
};

TEST_F(ClusterFailover, TheLoadGoesOnThroughTheNextNodeWhenItsNodeDies) {
  ASSERT_EQ(cluster_.nodes.size(), 3u);
  struct Case {
    const char* what;
    bool fast;
    int jobs;
    bool keyed;
    int rows;  // row by row sends a row at a time: fewer
  };
  // One connection: killed right before the commit after row 10,000, which
  // then gets no answer and is checked on the next node. Three, one per
  // node: the first one's share goes again through the next node. Row by
  // row: the row after the kill is looked for by its key, or without one
  // by the table's count, on the next node.
  const Case cases[] = {
      {"one connection", true, 1, true, 30000},
      {"three connections", true, 3, true, 30000},
      {"row by row", false, 0, true, 3000},
      {"row by row, no key", false, 0, false, 3000},
  };
  for (const Case& c : cases) {
    ConnectReaders();  // node 1 came back after the case before
    Revive revive{cluster_, 0};
    TransferOptions options;
    options.IfExists = ExistingTable::Merge;
    options.Fast = c.fast;
    options.Jobs = c.jobs;
    options.FastRowsPerCommit = 1000;
    const TransferReport r = LoadAndKill(EveryNode(), 0, options, c.rows, c.keyed ? kKeyed : kKeyless);
    ExpectAsUndisturbed(r, 0, c.what, c.rows, c.keyed);
    EXPECT_NE(r.FailoverNote.find("the load went on to"), std::string::npos) << c.what << ": " << r.FailoverNote;
    if (c.jobs <= 1) {
      // What got no answer was looked for on the next node.
      EXPECT_NE(r.FailoverNote.find(c.fast ? "its last commit had" : "its row in flight had not arrived"),
                std::string::npos)
          << c.what << ": " << r.FailoverNote;
    }
  }
}

// The node did what the load sent last, but its answer never came: a relay
// in front of node 1 drops it and breaks the connection. The next node has
// it, found by key, or by the table's count without one; none is stored
// twice or lost.
TEST_F(ClusterFailover, WhatArrivedBeforeTheAnswerWasLostIsFoundOnTheNextNode) {
  test_support::FaultProxy relay(cluster_.nodes[0].host, cluster_.nodes[0].port);
  std::string hosts = "127.0.0.1:" + std::to_string(relay.Port());
  for (size_t i = 1; i < cluster_.nodes.size(); ++i) hosts += ",127.0.0.1:" + std::to_string(cluster_.nodes[i].port);
  db_->Tls.Mode = TlsMode::Disabled;  // the relay reads the statements
  struct Case {
    const char* what;
    bool fast;
    bool keyed;
    int rows;
  };
  const Case cases[] = {
      {"fast: a commit", true, true, 6000},
      {"row by row: a row", false, true, 1500},
      {"row by row without a key: a row", false, false, 1500},
  };
  for (const Case& c : cases) {
    // Armed once a third of the rows went: the next commit (fast) or row.
    LoseAnswerAfter arming(
        relay, c.fast ? test_support::FaultProxy::Kind::Commit : test_support::FaultProxy::Kind::Execute, c.rows / 3);
    TransferOptions options;
    options.IfExists = ExistingTable::Merge;
    options.Fast = c.fast;
    options.FastRowsPerCommit = 1000;
    const int hitsBefore = relay.Hits();
    const TransferReport r = LoadRows(hosts, options, c.rows, c.keyed ? kKeyed : kKeyless, arming);
    EXPECT_EQ(relay.Hits(), hitsBefore + 1) << c.what << ": one answer lost";
    ExpectAsUndisturbed(r, cluster_.nodes.size(), c.what, c.rows, c.keyed);
    EXPECT_NE(r.FailoverNote.find(c.fast ? "its last commit had arrived" : "its row in flight had arrived"),
              std::string::npos)
        << c.what << ": " << r.FailoverNote;
  }
}

// Row by row under Update, the answer lost is that of a row the table held
// (id 10): on the next node its key is there whether or not the update
// arrived, so it is sent again; finding it as sent, the report may not say
// it was left unchanged without saying that it may have been updated.
TEST_F(ClusterFailover, AnUpdateWhoseAnswerWasLostIsSentAgainAndItsCountSaidToBeUnsure) {
  test_support::FaultProxy relay(cluster_.nodes[0].host, cluster_.nodes[0].port);
  const std::string hosts =
      "127.0.0.1:" + std::to_string(relay.Port()) + ",127.0.0.1:" + std::to_string(cluster_.nodes[1].port);
  db_->Tls.Mode = TlsMode::Disabled;  // the relay reads the statements
  LoseAnswerAfter arming(relay, test_support::FaultProxy::Kind::Execute, 9);
  TransferOptions options;
  options.IfExists = ExistingTable::Update;
  options.Fast = false;
  const TransferReport r = LoadRows(hosts, options, 30, kKeyed, arming);
  EXPECT_EQ(relay.Hits(), 1);
  EXPECT_TRUE(r.Complete()) << r.ServerError << " " << r.ServerMessage;
  EXPECT_EQ(r.RowsStored, 30);
  EXPECT_EQ(r.RowsUpdated, 4);    // ids 3, 4, 17 and 24
  EXPECT_EQ(r.RowsUnchanged, 1);  // id 10, found updated when sent again
  EXPECT_EQ(r.RowsInDoubt, 0);
  EXPECT_NE(r.FailoverNote.find("its row in flight updates a row the table held: it was sent again"), std::string::npos)
      << r.FailoverNote;
  EXPECT_NE(r.FailoverNote.find("source row 10 found its row as sent and is counted unchanged, though its update "
                                "may have arrived"),
            std::string::npos)
      << r.FailoverNote;
  for (size_t i = 0; i < readers_.size(); ++i) {
    EXPECT_EQ(Node(i).Scalar("SELECT CONCAT(COUNT(*), ' ', SUM(name = 'src'), ' ', SUM(id)) FROM T"), "30 30 465")
        << "node " << i + 1;
  }
}

TEST_F(ClusterFailover, ANodeTheLoadIsNotOnMayDieWithoutDisturbingIt) {
  ASSERT_EQ(cluster_.nodes.size(), 3u);
  struct Case {
    const char* what;
    bool fast;
    int rows;  // row by row takes a commit per row: fewer
  };
  for (const Case& c : {Case{"fast", true, 30000}, Case{"row by row", false, 3000}}) {
    ConnectReaders();  // node 2 came back after the case before
    Revive revive{cluster_, 1};
    TransferOptions options;
    options.IfExists = ExistingTable::Merge;
    options.Fast = c.fast;
    options.FastRowsPerCommit = 1000;
    const TransferReport r =
        LoadAndKill(cluster_.nodes[0].host + ":" + std::to_string(cluster_.nodes[0].port), 1, options, c.rows);
    EXPECT_TRUE(r.Complete()) << c.what << ": " << r.RowsStored << " stored, error " << r.ServerError << " "
                              << r.ServerMessage;
    EXPECT_EQ(r.RowsStored, c.rows - 5) << c.what;
    EXPECT_EQ(r.FailoverNote, "") << c.what;
    ExpectUndisturbedEndState(1, std::string(c.what) + ": node 2 killed", c.rows);
  }
}

}  // namespace
