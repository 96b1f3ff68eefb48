// The option table and the command-line parser.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "myutils.h"
#include "outfiles.h"

#define FLAG(Name, Short, Help) \
  bool opt_##Name = false;      \
  bool optset_##Name = false;
#define ONOFF(Name, Short, Default, Help) \
  bool opt_##Name = Default;              \
  bool optset_##Name = false;
#define UNS(Name, Short, Default, Min, Max, Help) \
  unsigned opt_##Name = Default;                  \
  bool optset_##Name = false;
#define STR(Name, Short, Default, Help) \
  std::string opt_##Name = Default;     \
  bool optset_##Name = false;
#define FLT(Name, Short, Default, Min, Max, Help) \
  double opt_##Name = Default;                    \
  bool optset_##Name = false;
#include "myopts.h"

namespace {

enum OptKind { KIND_Flag, KIND_OnOff, KIND_Int, KIND_Uns, KIND_Str, KIND_Float, KIND_Enum };

struct OptionDef {
  void *Value = nullptr;
  bool *Given = nullptr;
  std::string LongName;
  std::string ShortName;
  OptKind Kind = KIND_Flag;
  int IntDefault = 0, IntMin = 0, IntMax = 0;
  unsigned UnsDefault = 0, UnsMin = 0, UnsMax = 0;
  double FloatDefault = 0, FloatMin = 0, FloatMax = 0;
  std::map<std::string, int> EnumValues;
  bool FlagDefault = false;
  std::string StrDefault;
  std::string Help;
  // The first time the option was given: its value as the option holds it
  // and the words that gave it, as written.
  bool Seen = false;
  std::string SeenValue;
  std::string SeenAs;
};

// Ordered by long name in byte order: the order of --logopts and of the
// one-letter lookup.
std::map<std::string, OptionDef> g_Options;

// The options given, in the order of their first appearance.
std::vector<const OptionDef *> g_GivenOrder;

bool Matches(const OptionDef &Def, const std::string &Name) {
  return Name == Def.LongName || (Def.Kind == KIND_OnOff && Name == "no" + Def.LongName);
}

// Edit distance (insertions, deletions, substitutions).
unsigned EditDistance(const std::string &a, const std::string &b) {
  std::vector<unsigned> Row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) Row[j] = unsigned(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    unsigned Diag = Row[0];
    Row[0] = unsigned(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const unsigned Up = Row[j];
      Row[j] = std::min({Row[j] + 1, Row[j - 1] + 1, Diag + (a[i - 1] == b[j - 1] ? 0u : 1u)});
      Diag = Up;
    }
  }
  return Row[b.size()];
}

// The known name closest to Name, or empty when none is close; ties go to
// the first in name order.
std::string ClosestOptionName(const std::string &Name) {
  std::string Best;
  unsigned BestDist = UINT_MAX;
  auto Try = [&](const std::string &Known) {
    const unsigned d = EditDistance(Name, Known);
    if (d < BestDist) {
      BestDist = d;
      Best = Known;
    }
  };
  for (auto &Entry : g_Options) {
    Try(Entry.second.LongName);
    if (Entry.second.Kind == KIND_OnOff) Try("no" + Entry.second.LongName);
  }
  const unsigned Allowed = std::max(2u, unsigned(Name.size()) / 3);
  return BestDist <= Allowed ? Best : std::string();
}

OptionDef *LookupOption(const std::string &Name, bool MustExist) {
  for (auto &Entry : g_Options)
    if (Matches(Entry.second, Name)) return &Entry.second;
  if (MustExist) {
    const std::string Guess = ClosestOptionName(Name);
    if (!Guess.empty())
      CmdLineError("Option --%s is invalid, did you mean --%s?", Name.c_str(), Guess.c_str());
    CmdLineError("Option --%s is invalid", Name.c_str());
  }
  return nullptr;
}

// Options without a one-letter name have "-" there, which no group letter
// selects.
OptionDef *FindShortOption(char ch) {
  if (ch == '-') return nullptr;
  for (auto &Entry : g_Options)
    if (Entry.second.ShortName[0] == ch) return &Entry.second;
  return nullptr;
}

OptionDef *LookupShortOption(char ch) {
  OptionDef *Def = FindShortOption(ch);
  if (Def == nullptr) CmdLineError("Option -%c is invalid", ch);
  return Def;
}

void AddOption(OptionDef &Def) {
  if (Def.ShortName.size() != 1)
    Die("Option --%s has invalid short name (must be one character)", Def.LongName.c_str());
  if (LookupOption(Def.LongName, false) != nullptr)
    Die("Option --%s defined twice", Def.LongName.c_str());
  *Def.Given = false;
  g_Options[Def.LongName] = Def;
}

// The fields every kind shares; the caller adds the kind's default and
// bounds, stores the default into the value and registers the option.
OptionDef NewDef(const char *Name, const char *Short, OptKind Kind, const char *Help, void *Value,
                 bool *Given) {
  OptionDef Def;
  Def.Value = Value;
  Def.Given = Given;
  Def.LongName = Name;
  Def.ShortName = Short;
  Def.Kind = Kind;
  Def.Help = Help;
  return Def;
}

void DefineFlag(const char *Name, const char *Short, bool Default, const char *Help, bool *Value,
                bool *Given, OptKind Kind) {
  OptionDef Def = NewDef(Name, Short, Kind, Help, Value, Given);
  Def.FlagDefault = Default;
  *Value = Default;
  AddOption(Def);
}

void DefineUns(const char *Name, const char *Short, unsigned Default, unsigned Min, unsigned Max,
               const char *Help, unsigned *Value, bool *Given) {
  OptionDef Def = NewDef(Name, Short, KIND_Uns, Help, Value, Given);
  Def.UnsDefault = Default;
  Def.UnsMin = Min;
  Def.UnsMax = Max;
  *Value = Default;
  AddOption(Def);
}

void DefineStr(const char *Name, const char *Short, const char *Default, const char *Help,
               std::string *Value, bool *Given) {
  OptionDef Def = NewDef(Name, Short, KIND_Str, Help, Value, Given);
  Def.StrDefault = Default;
  *Value = Default;
  AddOption(Def);
}

void DefineFloat(const char *Name, const char *Short, double Default, double Min, double Max,
                 const char *Help, double *Value, bool *Given) {
  OptionDef Def = NewDef(Name, Short, KIND_Float, Help, Value, Given);
  Def.FloatDefault = Default;
  Def.FloatMin = Min;
  Def.FloatMax = Max;
  *Value = Default;
  AddOption(Def);
}

void RegisterOptions() {
  g_Options.clear();
  g_GivenOrder.clear();
#define FLAG(Name, Short, Help) \
  DefineFlag(#Name, Short, false, Help, &opt_##Name, &optset_##Name, KIND_Flag);
#define ONOFF(Name, Short, Default, Help) \
  DefineFlag(#Name, Short, Default, Help, &opt_##Name, &optset_##Name, KIND_OnOff);
#define UNS(Name, Short, Default, Min, Max, Help) \
  DefineUns(#Name, Short, Default, Min, Max, Help, &opt_##Name, &optset_##Name);
#define STR(Name, Short, Default, Help) \
  DefineStr(#Name, Short, Default, Help, &opt_##Name, &optset_##Name);
#define FLT(Name, Short, Default, Min, Max, Help) \
  DefineFloat(#Name, Short, Default, Min, Max, Help, &opt_##Name, &optset_##Name);
#include "myopts.h"
}

// The whole text is a whole number: digits only, an optional leading "+".
bool ReadWholeNumber(const std::string &Text, uint64 &Value) {
  size_t i = (!Text.empty() && Text[0] == '+') ? 1 : 0;
  if (i == Text.size()) return false;
  Value = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return false;
    if (Value > (UINT64_MAX - 9) / 10) return false;
    Value = Value * 10 + uint64(Text[i] - '0');
  }
  return true;
}

// The whole text is a finite decimal number (sign, digits, point, exponent).
bool ReadDecimalNumber(const std::string &Text, double &Value) {
  if (Text.empty() || Text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char *End = nullptr;
  errno = 0;
  Value = strtod(Text.c_str(), &End);
  return End == Text.c_str() + Text.size() && std::isfinite(Value);
}

// "from 1 to 100", "of 0 or more"
std::string RangeText(double Min, double Max) {
  char Buf[128];
  if (Max >= MAX_FLOAT_OPT)
    snprintf(Buf, sizeof(Buf), "of %.10g or more", Min);
  else if (Min <= -MAX_FLOAT_OPT)
    snprintf(Buf, sizeof(Buf), "of %.10g or less", Max);
  else
    snprintf(Buf, sizeof(Buf), "from %.10g to %.10g", Min, Max);
  return Buf;
}

void SetValue(OptionDef &Def, const std::string &Text) {
  *Def.Given = true;
  const char *Name = Def.LongName.c_str();
  switch (Def.Kind) {
  case KIND_Int: {
    const bool Negative = !Text.empty() && Text[0] == '-';
    uint64 u = 0;
    if (!ReadWholeNumber(Negative ? Text.substr(1) : Text, u) || u > uint64(INT_MAX) + 1)
      CmdLineError("Option --%s: '%s' is not a whole number", Name, Text.c_str());
    const int64_t n = Negative ? -int64_t(u) : int64_t(u);
    if (n < Def.IntMin || n > Def.IntMax)
      CmdLineError("Option --%s: '%s' is not a whole number %s", Name, Text.c_str(),
                   RangeText(Def.IntMin, Def.IntMax).c_str());
    *(int *)Def.Value = int(n);
    return;
  }
  case KIND_Uns: {
    uint64 n = 0;
    if (!ReadWholeNumber(Text, n) || n < Def.UnsMin || n > Def.UnsMax)
      CmdLineError("Option --%s: '%s' is not a whole number %s", Name, Text.c_str(),
                   RangeText(Def.UnsMin, Def.UnsMax).c_str());
    *(unsigned *)Def.Value = unsigned(n);
    return;
  }
  case KIND_Str:
    *(std::string *)Def.Value = Text;
    return;
  case KIND_Float: {
    double x = 0;
    if (!ReadDecimalNumber(Text, x) || x < Def.FloatMin || x > Def.FloatMax)
      CmdLineError("Option --%s: '%s' is not a number %s", Name, Text.c_str(),
                   RangeText(Def.FloatMin, Def.FloatMax).c_str());
    *(double *)Def.Value = x;
    return;
  }
  case KIND_Enum: {
    auto p = Def.EnumValues.find(Text);
    if (p == Def.EnumValues.end()) {
      std::string Valid;
      for (auto &v : Def.EnumValues) Valid += " " + v.first;
      CmdLineError("--%s %s not recognized, valid are: %s", Def.LongName.c_str(), Text.c_str(),
                   Valid.c_str());
    }
    *(int *)Def.Value = p->second;
    return;
  }
  case KIND_Flag:
  case KIND_OnOff:
    return;
  }
}

// The option's value as it holds it, so that "0.9" and "0.90" compare equal.
std::string HeldValue(const OptionDef &Def) {
  char Buf[64];
  switch (Def.Kind) {
  case KIND_Flag:
  case KIND_OnOff:
    return *(bool *)Def.Value ? "on" : "off";
  case KIND_Int:
  case KIND_Enum:
    return std::to_string(*(int *)Def.Value);
  case KIND_Uns:
    return std::to_string(*(unsigned *)Def.Value);
  case KIND_Str:
    return *(std::string *)Def.Value;
  case KIND_Float:
    snprintf(Buf, sizeof(Buf), "%.17g", *(double *)Def.Value);
    return Buf;
  }
  return std::string();
}

// Called once the value of Def is set, Shown being the words that gave it.
// The same option twice must say the same thing: a later value never
// silently overrides an earlier one.
void NoteGiven(OptionDef &Def, const std::string &Shown) {
  const std::string Held = HeldValue(Def);
  if (!Def.Seen) {
    Def.Seen = true;
    Def.SeenValue = Held;
    Def.SeenAs = Shown;
    g_GivenOrder.push_back(&Def);
    return;
  }
  if (Held != Def.SeenValue)
    CmdLineError("Option --%s is given twice with different values: '%s' and '%s'",
                 Def.LongName.c_str(), Def.SeenAs.c_str(), Shown.c_str());
}

// A word that is an option, not a value: "--" and a letter, or "-" and a
// letter that names a one-letter option. Values may begin with "-"
// ("--mismatch -1", a file "-x.fa").
bool IsOptionWord(const std::string &Word) {
  if (Word.size() >= 3 && Word[0] == '-' && Word[1] == '-')
    return isalpha((unsigned char)Word[2]) != 0;
  return Word.size() >= 2 && Word[0] == '-' && isalpha((unsigned char)Word[1]) &&
         FindShortOption(Word[1]) != nullptr;
}

// The value following option Shown (as written) at position i + 1.
const std::string &NextValue(unsigned i, const std::string &Shown) {
  if (i + 1 >= SIZE(g_Argv)) CmdLineError("Missing value for %s", Shown.c_str());
  const std::string &Value = g_Argv[i + 1];
  if (IsOptionWord(Value))
    CmdLineError("Missing value for %s (found the option %s)", Shown.c_str(), Value.c_str());
  return Value;
}

// Argument files that name themselves, directly or through others, would
// never end; nesting deeper than this is taken for such a loop.
const unsigned MAX_ARG_FILE_DEPTH = 32;

// A file that names itself twice doubles the list at every level, so the
// depth limit alone would allow billions of reads: the number of argument
// files read and of tokens taken from them is bounded as well.
const unsigned MAX_ARG_FILES = 1000;
const unsigned MAX_ARG_FILE_TOKENS = 1000000;

// An argument file is a short list of options; a larger one (or a device
// such as /dev/zero that never ends) is refused.
const unsigned MAX_ARG_FILE_BYTES = 1000000;

// Nesting depth of each argument of g_Argv: 0 on the command line, one more
// than the "file:" that brought it in otherwise.
std::vector<unsigned> g_ArgDepths;
unsigned g_ArgFilesRead = 0;
unsigned g_ArgFileTokens = 0;

// Tokens of an argument file: "#" starts a comment, white space separates.
void AppendArgFileTokens(const std::string &FileName, unsigned Depth) {
  if (Depth > MAX_ARG_FILE_DEPTH)
    Die("Argument files nested more than %u deep at file: %s", MAX_ARG_FILE_DEPTH,
        FileName.c_str());
  if (++g_ArgFilesRead > MAX_ARG_FILES)
    Die("More than %u argument files read at file: %s", MAX_ARG_FILES, FileName.c_str());
  FILE *f = OpenStdioFile(FileName);
  std::string Text;
  for (;;) {
    const int c = getc_unlocked(f);
    if (c == EOF) {
      if (ferror(f)) Die("ReadLineStdioFile, errno=%d", errno);
      break;
    }
    if (Text.size() >= MAX_ARG_FILE_BYTES)
      Die("Argument file %s is larger than %u bytes", FileName.c_str(), MAX_ARG_FILE_BYTES);
    Text.push_back(char(c));
  }
  CloseStdioFile(f);
  bool AfterCR = false;
  Text.resize(NormalizeLineEnds((byte *)&Text[0], Text.size(), AfterCR));
  std::vector<std::string> Lines;
  Split(Text, Lines, '\n');
  std::vector<std::string> Tokens;
  for (std::string &Line : Lines) {
    size_t Hash = Line.find('#');
    if (Hash != std::string::npos) Line.erase(Hash);
    Split(Line, Tokens, 0);
    g_ArgFileTokens += SIZE(Tokens);
    if (g_ArgFileTokens > MAX_ARG_FILE_TOKENS)
      Die("More than %u arguments read from argument files at file: %s", MAX_ARG_FILE_TOKENS,
          FileName.c_str());
    g_Argv.insert(g_Argv.end(), Tokens.begin(), Tokens.end());
    g_ArgDepths.resize(g_Argv.size(), Depth);
  }
}

// A group of one-letter options; returns how many arguments it used.
unsigned ParseShortGroup(unsigned i) {
  const std::string Arg = g_Argv[i];
  for (size_t k = 1; k < Arg.size(); ++k) {
    char ch = Arg[k];
    OptionDef &Def = *LookupShortOption(ch);
    const std::string Shown = std::string("-") + ch;
    if (Def.Kind == KIND_Flag || Def.Kind == KIND_OnOff) {
      *(bool *)Def.Value = true;
      NoteGiven(Def, Shown);
      continue;
    }
    if (k + 1 == Arg.size()) {
      const std::string &Value = NextValue(i, Shown);
      SetValue(Def, Value);
      NoteGiven(Def, Shown + " " + Value);
      return 2;
    }
    SetValue(Def, Arg.substr(k + 1));
    NoteGiven(Def, Shown + Arg.substr(k + 1));
    return 1;
  }
  return 1;
}

void WalkArgs() {
  g_ArgDepths.assign(g_Argv.size(), 0);
  g_ArgFilesRead = 0;
  g_ArgFileTokens = 0;
  unsigned i = 1;
  while (i < SIZE(g_Argv)) {
    const std::string Arg = g_Argv[i];
    if (Arg.empty()) {
      ++i;
      continue;
    }
    if (Arg == "file:" && i + 1 < SIZE(g_Argv)) {
      AppendArgFileTokens(g_Argv[i + 1], g_ArgDepths[i] + 1);
      i += 2;
      continue;
    }
    if (Arg.size() >= 3 && Arg[0] == '-' && Arg[1] == '-') {
      // "--name value" or "--name=value".
      std::string Name = Arg.substr(2);
      const size_t Eq = Name.find('=');
      const bool Inline = (Eq != std::string::npos);
      const std::string InlineValue = Inline ? Name.substr(Eq + 1) : std::string();
      if (Inline) Name.erase(Eq);
      OptionDef &Def = *LookupOption(Name, true);
      if (Def.Kind == KIND_Flag || Def.Kind == KIND_OnOff) {
        if (Inline) CmdLineError("Option --%s takes no value, got '%s'", Name.c_str(), Arg.c_str());
        *(bool *)Def.Value = (Def.Kind == KIND_Flag || Name != "no" + Def.LongName);
        NoteGiven(Def, Arg);
        ++i;
      } else if (Inline) {
        SetValue(Def, InlineValue);
        NoteGiven(Def, Arg);
        ++i;
      } else {
        const std::string &Value = NextValue(i, "--" + Name);
        SetValue(Def, Value);
        NoteGiven(Def, Arg + " " + Value);
        i += 2;
      }
      continue;
    }
    if (Arg.size() < 2 || Arg[0] != '-') CmdLineError("Expected - or --, got '%s'", Arg.c_str());
    i += ParseShortGroup(i);
  }
}

void CompilerInfo() {
  printf("_FILE_OFFSET_BITS=%d\n", 64);
  printf("sizeof(int) = %d\n", 4);
  printf("sizeof(long) = %d\n", 8);
  printf("sizeof(float) = %d\n", 4);
  printf("sizeof(double) = %d\n", 8);
  printf("sizeof(void *) = %d\n", 8);
  printf("sizeof(off_t) = %d\n", 8);
  exit(0);
}

void LogHeader() {
  for (unsigned i = 0; i < SIZE(g_Argv); ++i) Log("%s%s", i == 0 ? "" : " ", g_Argv[i].c_str());
  Log("\n");
  Log("Started %s", GetTimeStr(time(nullptr)));
  Log("Version %s\n", g_Version);
  Log("\n");
}

void LogOptions() {
  for (auto &Entry : g_Options) {
    const OptionDef &Def = Entry.second;
    Log("%s = ", Def.LongName.c_str());
    switch (Def.Kind) {
    case KIND_Flag:
      Log("%s", *(bool *)Def.Value ? "yes" : "no");
      break;
    case KIND_OnOff:
      Log("%s", *(bool *)Def.Value ? "on" : "off");
      break;
    case KIND_Int:
    case KIND_Enum:
      Log("%d", *(int *)Def.Value);
      break;
    case KIND_Uns:
      Log("%u", *(unsigned *)Def.Value);
      break;
    case KIND_Str:
      Log("%s", ((std::string *)Def.Value)->c_str());
      break;
    case KIND_Float: {
      double x = *(double *)Def.Value;
      if (x == MAX_FLOAT_OPT)
        Log("*");
      else
        Log("%g", x);
      break;
    }
    }
    Log("\n");
  }
}

}  // namespace

std::vector<std::string> GetGivenOptions() {
  std::vector<std::string> Names;
  for (const OptionDef *Def : g_GivenOrder) Names.push_back(Def->LongName);
  return Names;
}

bool IsOptionGiven(const std::string &Name) {
  auto p = g_Options.find(Name);
  return p != g_Options.end() && p->second.Seen;
}

std::vector<std::string> GetOptionNames() {
  std::vector<std::string> Names;
  for (auto &Entry : g_Options) Names.push_back(Entry.first);
  return Names;
}

void ResetOptionsForTest() {
  g_Argv.clear();
  RegisterOptions();
}

void MyCmdLine(int argc, char **argv) {
  RegisterOptions();
  g_Argv.assign(argv, argv + argc);
  WalkArgs();

  if (opt_help) Usage();
  if (opt_compilerinfo) CompilerInfo();
  // Misuse stops the run before the log or any output is created.
  if (!opt_version && !opt_svnmods) {
    CheckCommandChoice();
    CheckCommandOptions();
    CheckFileOptions();
  }
  CloseLogFile();
  if (!opt_log.empty()) {
    SetLogFile(opt_log);
    LogHeader();
  }
  if (opt_logopts) LogOptions();
}
