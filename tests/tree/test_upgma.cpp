#include "tree/upgma.h"

#include "kit/testkit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const Labels4[] = {"A", "B", "C", "D"};

// Full symmetric matrix in row order, turned into the stored triangle.
std::vector<float> Triangle(const std::vector<std::vector<float>> &Full) {
  const unsigned N = unsigned(Full.size());
  std::vector<float> Tri(TriangleSize(N));
  for (unsigned i = 0; i < N; ++i)
    for (unsigned j = 0; j < i; ++j) Tri[TriangleSubscript(i, j)] = Full[i][j];
  return Tri;
}

std::string NewickOf(const UPGMA &Tree, const char *Name) {
  const std::string Path = ScratchPath(Name);
  Tree.ToFile(Path);
  return ReadFile(Path);
}

// Hand-worked example: A-B closest; C nearest to B; D nearest to C.
//        A   B   C   D
//   A    -   2   6  10
//   B    2   -   4   8
//   C    6   4   -   5
//   D   10   8   5   -
std::vector<float> Example4() {
  return Triangle({{0, 2, 6, 10}, {2, 0, 4, 8}, {6, 4, 0, 5}, {10, 8, 5, 0}});
}

struct LinkageCase {
  LINKAGE Linkage;
  const char *Name;
  const char *Newick;
};

TEST(UPGMA, HandWorkedTreePerLinkage) {
  // Avg: A+B at 2; C keeps its stale minimum 4 (to B, now pointing at AB)
  // and so joins AB at (6+4)/2 = 5; D then joins at (5+9)/2 = 7.
  // Min: AB-C at min(6,4) = 4, row AB wins the tie with C's stale 4; D at 5.
  // Max: AB-C at 6 (C chosen by its stale 4); D at max(5,10) = 10.
  const LinkageCase Cases[] = {
      {LINKAGE_Avg, "avg",
       "(D:3.5000,\n(C:2.5000,\n(A:1.0000,\nB:1.0000)\n:1.5000)\n:1.0000)\n;\n"},
      {LINKAGE_Min, "min",
       "(((A:1.0000,\nB:1.0000)\n:1.0000,\nC:2.0000)\n:0.5000,\nD:2.5000)\n;\n"},
      {LINKAGE_Max, "max",
       "(D:5.0000,\n(C:3.0000,\n(A:1.0000,\nB:1.0000)\n:2.0000)\n:2.0000)\n;\n"},
  };
  for (const LinkageCase &Case : Cases) {
    std::vector<float> Dist = Example4();
    UPGMA Tree;
    Tree.Init(Dist.data(), Labels4, 4);
    Tree.Run(Case.Linkage);
    EXPECT_EQ(NewickOf(Tree, Case.Name), Case.Newick) << Case.Name;
  }
}

TEST(UPGMA, BiasedLinkageLeansTowardsTheMinimum) {
  std::vector<float> Dist = Example4();
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels4, 4);
  Tree.m_BiasWeight = 0.1f;
  Tree.Run(LINKAGE_Biased);
  // AB-C: 0.1*(6+4)/2 + 0.9*4 = 4.1; AB-D: 0.1*(10+8)/2 + 0.9*8 = 8.1.
  // C (stale 4) joins AB at 4.1; D at 0.1*(5+8.1)/2 + 0.9*5 = 5.155.
  const unsigned WantLeft[] = {0, 2, 3};
  const unsigned WantRight[] = {1, 4, 5};
  const float WantHeight[] = {1.0f, 2.05f, 2.5775f};
  const float WantLeftLength[] = {1.0f, 2.05f, 2.5775f};
  const float WantRightLength[] = {1.0f, 1.05f, 0.5275f};
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_EQ(Tree.m_Left[k], WantLeft[k]) << "node " << k;
    EXPECT_EQ(Tree.m_Right[k], WantRight[k]) << "node " << k;
    EXPECT_NEAR(Tree.m_Height[k], WantHeight[k], 1e-5) << "node " << k;
    EXPECT_NEAR(Tree.m_LeftLength[k], WantLeftLength[k], 1e-5) << "node " << k;
    EXPECT_NEAR(Tree.m_RightLength[k], WantRightLength[k], 1e-5) << "node " << k;
  }
}

TEST(UPGMA, LinkRules) {
  UPGMA Tree;
  struct Row {
    LINKAGE Linkage;
    float dL, dR, Want;
  };
  const Row Rows[] = {
      {LINKAGE_Avg, 1.0f, 4.0f, 2.5f}, {LINKAGE_Min, 1.0f, 4.0f, 1.0f},
      {LINKAGE_Min, 4.0f, 1.0f, 1.0f}, {LINKAGE_Max, 1.0f, 4.0f, 4.0f},
      {LINKAGE_Max, 4.0f, 1.0f, 4.0f}, {LINKAGE_Biased, 1.0f, 4.0f, 0.1f * 2.5f + 0.9f * 1.0f},
  };
  for (const Row &r : Rows) {
    Tree.m_Linkage = r.Linkage;
    EXPECT_FLOAT_EQ(Tree.Link(r.dL, r.dR), r.Want) << "linkage " << unsigned(r.Linkage);
  }
}

// A row whose nearest neighbour was merged keeps its old minimum distance.
// Here C's stale 1.5 (to B) makes C join AB at 5.25 before D, whose true
// distance to AB is 3; the root then sits below its child, giving a negative
// branch length.
TEST(UPGMA, StaleMinimumDistancesAreKept) {
  std::vector<float> Dist =
      Triangle({{0, 1, 9, 3}, {1, 0, 1.5f, 3}, {9, 1.5f, 0, 2}, {3, 3, 2, 0}});
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels4, 4);
  Tree.Run(LINKAGE_Avg);
  EXPECT_EQ(NewickOf(Tree, "stale"),
            "(D:1.2500,\n(C:2.6250,\n(A:0.5000,\nB:0.5000)\n:2.1250)\n:-1.3750)\n;\n");
}

TEST(UPGMA, EqualDistancesMergeLowestRowFirst) {
  // A-D and B-C are both at 1: row A is lowest, so A+D is made first. All
  // other distances are 5, so then B+C, then the root.
  std::vector<float> Dist = Triangle({{0, 5, 5, 1}, {5, 0, 1, 5}, {5, 1, 0, 5}, {1, 5, 5, 0}});
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels4, 4);
  Tree.Run(LINKAGE_Avg);
  EXPECT_EQ(Tree.m_Left[0], 0u);
  EXPECT_EQ(Tree.m_Right[0], 3u);
  EXPECT_EQ(Tree.m_Left[1], 1u);
  EXPECT_EQ(Tree.m_Right[1], 2u);
  EXPECT_EQ(Tree.m_Left[2], 4u);
  EXPECT_EQ(Tree.m_Right[2], 5u);

  // All equal: A is paired with the first neighbour found, B.
  std::vector<float> Flat(TriangleSize(4), 3.0f);
  Tree.Init(Flat.data(), Labels4, 4);
  Tree.Run(LINKAGE_Avg);
  EXPECT_EQ(Tree.m_Left[0], 0u);
  EXPECT_EQ(Tree.m_Right[0], 1u);
}

TEST(UPGMA, ThreeIdenticalLeavesKeepTheSignOfZero) {
  const char *const Labels[] = {"s1", "s2", "s3"};
  std::vector<float> Dist(3, -0.0f);
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels, 3);
  Tree.Run(LINKAGE_Avg);
  EXPECT_EQ(NewickOf(Tree, "zero"), "((s1:-0.0000,\ns2:-0.0000)\n:0.0000,\ns3:-0.0000)\n;\n");
}

TEST(UPGMA, LabelsWithNewickMeaningAreQuoted) {
  struct {
    const char *Label;
    const char *Written;
  } const Cases[] = {
      {"plain_label|x.1", "plain_label|x.1"},
      {"a-b*c/d=e", "a-b*c/d=e"},
      {"a (1)", "'a (1)'"},
      {"b,c:d;", "'b,c:d;'"},
      {"e\tf", "'e\tf'"},
      {"[x]", "'[x]'"},
      {"it's", "'it''s'"},
      {"''", "''''''"},
      {"gb|AF212169| Asterias, 5.8S; x", "'gb|AF212169| Asterias, 5.8S; x'"},
  };
  for (const auto &Case : Cases) {
    const char *const Labels[] = {Case.Label, "s2", "s3"};
    std::vector<float> Dist = Triangle({{0, 0.2f, 0.6f}, {0.2f, 0, 0.6f}, {0.6f, 0.6f, 0}});
    UPGMA Tree;
    Tree.Init(Dist.data(), Labels, 3);
    Tree.Run(LINKAGE_Avg);
    EXPECT_EQ(NewickOf(Tree, "labels"),
              std::string("((") + Case.Written + ":0.1000,\ns2:0.1000)\n:0.2000,\ns3:0.3000)\n;\n")
        << Case.Label;
  }
}

TEST(UPGMA, NodeNumbering) {
  std::vector<float> Dist = Example4();
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels4, 4);
  Tree.Run(LINKAGE_Avg);
  EXPECT_EQ(Tree.m_InternalNodeIndex, 3u);
  // Every node but the root is a child exactly once.
  std::vector<int> Seen(7, 0);
  for (unsigned k = 0; k < 3; ++k) {
    ASSERT_LT(Tree.m_Left[k], 4u + k);
    ASSERT_LT(Tree.m_Right[k], 4u + k);
    ++Seen[Tree.m_Left[k]];
    ++Seen[Tree.m_Right[k]];
  }
  for (unsigned Node = 0; Node < 6; ++Node) EXPECT_EQ(Seen[Node], 1) << "node " << Node;
  EXPECT_EQ(Seen[6], 0);
}

// A ladder: with d(i, j) = i for j < i and minimum linkage, leaf i joins the
// cluster of all earlier leaves at height i/2, so the tree is as deep as it
// can be.
TEST(UPGMA, LadderTree) {
  const unsigned N = 3000;
  std::vector<float> Dist(TriangleSize(N));
  for (unsigned i = 1; i < N; ++i)
    for (unsigned j = 0; j < i; ++j) Dist[TriangleSubscript(i, j)] = float(i);
  std::vector<std::string> Names(N);
  std::vector<const char *> Labels(N);
  for (unsigned i = 0; i < N; ++i) {
    Names[i] = "s" + std::to_string(i);
    Labels[i] = Names[i].c_str();
  }
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels.data(), N);
  Tree.Run(LINKAGE_Min);
  const std::string Newick = NewickOf(Tree, "ladder");
  const std::string Head =
      std::string(N - 1, '(') + "s0:0.5000,\ns1:0.5000)\n:0.5000,\ns2:1.0000)\n";
  const std::string Tail = ":0.5000,\ns2999:1499.5000)\n;\n";
  ASSERT_GT(Newick.size(), Head.size() + Tail.size());
  EXPECT_EQ(Newick.substr(0, Head.size()), Head);
  EXPECT_EQ(Newick.substr(Newick.size() - Tail.size()), Tail);
}

TEST(UPGMADeathTest, Failures) {
  const char *const Labels[] = {"a", "b"};
  std::vector<float> Dist(1, 1.0f);
  UPGMA Tree;
  Tree.Init(Dist.data(), Labels, 2);
  EXPECT_EXIT(Tree.Run(LINKAGE_Avg), ::testing::ExitedWithCode(1),
              "upgma\\([0-9]+\\) assert failed: m_LeafCount > 2");
  Tree.m_Linkage = LINKAGE(7);
  EXPECT_EXIT(Tree.Link(1.0f, 2.0f), ::testing::ExitedWithCode(1),
              "UPGMA::Link\\(\\): Invalid LINKAGE_7");
}

}  // namespace
