#include "tree/upgma.h"
#include "frame/outfiles.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

#include "frame/myutils.h"

void UPGMA::Init(float *Dist, const char *const *LeafLabels, unsigned LeafCount) {
  m_LeafCount = LeafCount;
  m_InternalNodeIndex = 0;
  m_Dist = Dist;
  m_LeafLabels = LeafLabels;
  const unsigned InternalCount = LeafCount == 0 ? 0 : LeafCount - 1;
  m_MinDist.assign(LeafCount, FLT_MAX);
  m_NearestNeighbor.assign(LeafCount, UINT_MAX);
  m_NodeIndex.assign(LeafCount, -1);
  m_Left.assign(InternalCount, UINT_MAX);
  m_Right.assign(InternalCount, UINT_MAX);
  m_Height.assign(InternalCount, FLT_MAX);
  m_LeftLength.assign(InternalCount, FLT_MAX);
  m_RightLength.assign(InternalCount, FLT_MAX);
}

float UPGMA::Link(float dL, float dR) const {
  switch (m_Linkage) {
    case LINKAGE_Avg: return (dL + dR) / 2.0f;
    case LINKAGE_Min: return std::min(dL, dR);
    case LINKAGE_Max: return std::max(dL, dR);
    case LINKAGE_Biased:
      return m_BiasWeight * (dL + dR) / 2.0f + (1.0f - m_BiasWeight) * std::min(dL, dR);
  }
  Die("UPGMA::Link(): Invalid LINKAGE_%u", unsigned(m_Linkage));
}

void UPGMA::Run(LINKAGE Linkage) {
  m_Linkage = Linkage;
  asserta(m_LeafCount > 2, "upgma", __LINE__);
  const unsigned N = m_LeafCount;
  for (unsigned i = 0; i < N; ++i) m_NodeIndex[i] = int32_t(i);
  for (unsigned k = 0; k + 1 < N; ++k) {
    m_Left[k] = m_Right[k] = UINT_MAX;
    m_LeftLength[k] = m_RightLength[k] = m_Height[k] = FLT_MAX;
  }

  // Strict comparisons: among equal distances the first candidate met stays.
  for (unsigned i = 0; i < N; ++i) {
    m_MinDist[i] = FLT_MAX;
    m_NearestNeighbor[i] = UINT_MAX;
    for (unsigned j = 0; j < i; ++j) {
      const float d = Dist(i, j);
      if (d < m_MinDist[i]) {
        m_MinDist[i] = d;
        m_NearestNeighbor[i] = j;
      }
      if (d < m_MinDist[j]) {
        m_MinDist[j] = d;
        m_NearestNeighbor[j] = i;
      }
    }
  }

  for (m_InternalNodeIndex = 0; m_InternalNodeIndex + 1 < N; ++m_InternalNodeIndex) {
    const unsigned k = m_InternalNodeIndex;

    unsigned Lmin = UINT_MAX;
    float MinDist = FLT_MAX;
    for (unsigned i = 0; i < N; ++i) {
      if (m_NodeIndex[i] != -1 && m_MinDist[i] < MinDist) {
        MinDist = m_MinDist[i];
        Lmin = i;
      }
    }
    // Only distances of FLT_MAX or more (never made by the guide tree) leave
    // no candidate pair.
    asserta(Lmin != UINT_MAX, "upgma", __LINE__);
    const unsigned Rmin = m_NearestNeighbor[Lmin];
    asserta(Rmin < N && Rmin != Lmin && m_NodeIndex[Rmin] != -1, "upgma", __LINE__);

    // Row Lmin becomes the merged cluster. The minimum distances of the other
    // rows are deliberately left as they were, even where they pointed at a
    // row that is now merged.
    float NewMinDist = FLT_MAX;
    unsigned NewNearest = UINT_MAX;
    for (unsigned j = 0; j < N; ++j) {
      if (j == Lmin || j == Rmin || m_NodeIndex[j] == -1) continue;
      const float dL = Dist(Lmin, j);
      const float dR = Dist(Rmin, j);
      const float d = Link(dL, dR);
      if (m_NearestNeighbor[j] == Rmin) m_NearestNeighbor[j] = Lmin;
      Dist(Lmin, j) = d;
      if (d < NewMinDist) {
        NewMinDist = d;
        NewNearest = j;
      }
    }

    const float Height = Dist(Lmin, Rmin) / 2.0f;
    const unsigned L = unsigned(m_NodeIndex[Lmin]);
    const unsigned R = unsigned(m_NodeIndex[Rmin]);
    const float HL = L < N ? 0.0f : m_Height[L - N];
    const float HR = R < N ? 0.0f : m_Height[R - N];
    m_Left[k] = L;
    m_Right[k] = R;
    m_LeftLength[k] = Height - HL;
    m_RightLength[k] = Height - HR;
    m_Height[k] = Height;

    m_NodeIndex[Lmin] = int32_t(N + k);
    m_MinDist[Lmin] = NewMinDist;
    m_NearestNeighbor[Lmin] = NewNearest;
    m_NodeIndex[Rmin] = -1;
  }
}

namespace {

// One pending piece of the Newick text. The tree is walked with an explicit
// stack so that a deep, ladder-shaped tree cannot exhaust the call stack.
struct NewickStep {
  enum Kind { Node, Text, Length } What;
  unsigned NodeIndex;
  float BranchLength;
  const char *Str;
};

void WriteText(FILE *f, const char *s) { WriteStdioFile(f, s, unsigned(strlen(s))); }

// A label holding white space or one of ()[]':;, would be read as tree
// structure, so it goes in single quotes with each inner quote doubled;
// every other label is written as it is.
bool LabelNeedsQuotes(const char *Label) {
  for (const char *p = Label; *p != 0; ++p) {
    switch (*p) {
      case ' ': case '\t': case '\n': case '\r': case '\v': case '\f':
      case '(': case ')': case '[': case ']': case '\'': case ':': case ';': case ',':
        return true;
      default:
        break;
    }
  }
  return false;
}

void WriteLabel(FILE *f, const char *Label) {
  if (!LabelNeedsQuotes(Label)) {
    WriteText(f, Label);
    return;
  }
  WriteText(f, "'");
  const char *Start = Label;
  for (const char *p = Label; *p != 0; ++p) {
    if (*p != '\'') continue;
    WriteStdioFile(f, Start, unsigned(p + 1 - Start));
    Start = p;  // the quote is written once more, doubled
  }
  WriteText(f, Start);
  WriteText(f, "'");
}

void WriteLength(FILE *f, float b) {
  char Buf[64];
  int n = snprintf(Buf, sizeof(Buf), ":%.4f", double(b));
  WriteStdioFile(f, Buf, unsigned(n));
}

}  // namespace

void UPGMA::ToFile(const std::string &FileName) const {
  asserta(m_LeafCount > 2 && m_InternalNodeIndex + 1 == m_LeafCount, "upgma", __LINE__);
  const unsigned N = m_LeafCount;
  const unsigned Root = 2 * N - 2;
  FILE *f = CreateOutputFile(FileName);

  std::vector<NewickStep> Stack;
  Stack.push_back({NewickStep::Node, Root, 0.0f, nullptr});
  while (!Stack.empty()) {
    const NewickStep Step = Stack.back();
    Stack.pop_back();
    if (Step.What == NewickStep::Text) {
      WriteText(f, Step.Str);
      continue;
    }
    if (Step.What == NewickStep::Length) {
      WriteLength(f, Step.BranchLength);
      continue;
    }
    const unsigned NodeIndex = Step.NodeIndex;
    asserta(NodeIndex < 2*m_LeafCount - 1, "upgma", __LINE__);
    if (NodeIndex < N) {
      WriteLabel(f, m_LeafLabels[NodeIndex]);
      WriteLength(f, Step.BranchLength);
      continue;
    }
    // Pushed in reverse of the order written.
    const unsigned k = NodeIndex - N;
    WriteText(f, "(");
    if (NodeIndex != Root) Stack.push_back({NewickStep::Length, 0, Step.BranchLength, nullptr});
    Stack.push_back({NewickStep::Text, 0, 0.0f, ")\n"});
    Stack.push_back({NewickStep::Node, m_Right[k], m_RightLength[k], nullptr});
    Stack.push_back({NewickStep::Text, 0, 0.0f, ",\n"});
    Stack.push_back({NewickStep::Node, m_Left[k], m_LeftLength[k], nullptr});
  }
  WriteText(f, ";\n");
  CloseOutputFile(f, FileName);
}
