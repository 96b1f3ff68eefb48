// Shared pieces of the fuzz harnesses: fatal errors turned into exceptions,
// a private scratch folder, and input files written from fuzz data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/myutils.h"

// Thrown by the fatal hook in place of ending the process.
struct FatalError {
  std::string Message;
};

// Installs the fatal hook, silences progress and makes the scratch folder
// (under /dev/shm when it exists). Safe to call every time.
void FuzzInit();

// Scratch folder of this process, ending in "/".
const std::string &ScratchDir();

// Writes Bytes to ScratchDir() + Name and returns the full path.
std::string WriteScratchFile(const std::string &Name, const uint8_t *Data, size_t Size);
std::string WriteScratchFile(const std::string &Name, const std::string &Text);

// Whole file as text (empty when missing).
std::string ReadScratchFile(const std::string &Path);

// Restores every option to its default (progress stays off).
void ResetOptions();

// Streams opened with fopen so far (the harnesses link with fopen and
// fclose wrapped, see fuzz_common.cpp).
unsigned long GetFopenCount();

// Closes the streams opened after the first Count that are still open. A
// later fclose of one of them by its owner does nothing.
void CloseStreamsOpenedAfter(unsigned long Count);

// Runs Body; true when it returned, false when it ended in a fatal error
// (its message in *Message when given). The running timer, which a fatal
// error inside a timed region leaves set, is cleared, and the streams the
// body left open are closed: the process would have ended with them, but
// the fuzzer runs on and would run out of descriptors and memory.
template <class F>
bool RunFatalAware(F Body, std::string *Message = nullptr) {
  const unsigned long Opened = GetFopenCount();
  try {
    Body();
    return true;
  } catch (const FatalError &e) {
    CloseStreamsOpenedAfter(Opened);
    g_CurrTimer = 0;
    if (Message != nullptr) *Message = e.Message;
    return false;
  }
}

// Stops the fuzzer with a finding of the harness's own (a broken invariant
// that no sanitizer sees); the text names it.
[[noreturn]] void HarnessFailure(const char *Format, ...) PRINTF_LIKE(1, 2);
