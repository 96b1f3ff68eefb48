// UPGMA clustering of a distance triangle into a rooted binary tree, written
// in Newick form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the distance of a merged cluster to another row is derived from the
// distances of its two halves. The underlying type is fixed so that a value
// outside the list is still a value, which Link reports as invalid.
enum LINKAGE : unsigned {
  LINKAGE_Avg = 0,     // (dL + dR)/2
  LINKAGE_Min = 1,     // the smaller
  LINKAGE_Max = 2,     // the larger
  LINKAGE_Biased = 3,  // m_BiasWeight*average + (1 - m_BiasWeight)*minimum
};

// Position of the distance of rows i and j (i != j) in a lower triangle of
// N*(N - 1)/2 entries; the diagonal is not stored. 64-bit so that the
// triangle of any 32-bit row count can be addressed.
inline uint64_t TriangleSubscript(unsigned i, unsigned j) {
  return i < j ? uint64_t(j) * (j - 1) / 2 + i : uint64_t(i) * (i - 1) / 2 + j;
}

// Number of entries of the triangle for N rows.
inline uint64_t TriangleSize(unsigned N) { return N < 2 ? 0 : uint64_t(N) * (N - 1) / 2; }

// Nodes: leaves are 0..N-1 in input order, the k-th merge (from 0) makes node
// N + k, the root is node 2N - 2.
class UPGMA {
 public:
  uint32_t m_LeafCount = 0;
  uint32_t m_InternalNodeIndex = 0;           // internal nodes made so far
  float *m_Dist = nullptr;                    // borrowed triangle, overwritten by Run
  const char *const *m_LeafLabels = nullptr;  // borrowed, N labels
  std::vector<float> m_MinDist;               // per row: distance to nearest neighbour
  std::vector<uint32_t> m_NearestNeighbor;    // per row: row of nearest neighbour
  std::vector<int32_t> m_NodeIndex;           // per row: node it stands for, -1 deleted
  std::vector<uint32_t> m_Left;               // per internal node: children
  std::vector<uint32_t> m_Right;
  std::vector<float> m_Height;      // per internal node
  std::vector<float> m_LeftLength;  // per internal node: branch lengths
  std::vector<float> m_RightLength;
  LINKAGE m_Linkage = LINKAGE_Avg;
  float m_BiasWeight = 0.1f;

  // Borrows the triangle of LeafCount rows (see TriangleSubscript) and the
  // LeafCount labels, and sizes the per-row and per-node arrays. Both stay
  // owned by the caller and must outlive the UPGMA.
  void Init(float *Dist, const char *const *LeafLabels, unsigned LeafCount);

  // Builds the tree; needs more than two leaves. The triangle is consumed:
  // the row of each merged cluster is overwritten with its linked distances.
  void Run(LINKAGE Linkage);

  // Distance of a merged cluster by m_Linkage, in single precision.
  float Link(float dL, float dR) const;

  // Writes the tree built by Run in Newick form, one line per closing child.
  // A label holding white space or any of ()[]':;, is written in single
  // quotes with each inner quote doubled, so that a Newick reader gets it back.
  void ToFile(const std::string &FileName) const;

 private:
  float &Dist(unsigned i, unsigned j) { return m_Dist[TriangleSubscript(i, j)]; }
};
