// What the fuzz targets share: a private working directory for the files a door routine reads
// and writes, and a check that stops the run so that libFuzzer keeps the input.
#pragma once

#include <string>
#include <string_view>

namespace tc::fuzz {

// Makes a fresh directory under $TMPDIR (else /tmp), removed again when the process exits, and
// makes it the working directory. Call once, from LLVMFuzzerInitialize, with its arguments:
// libFuzzer reads them only afterwards, so the relative paths among them (corpus directories,
// inputs, -artifact_prefix) are made absolute first, and crashing inputs go to the directory
// the fuzzer was started in unless -artifact_prefix says otherwise.
void EnterScratchDirectory(int* argc, char*** argv);

// Writes `bytes` as the file `name` of the working directory, replacing it.
void PutFile(const std::string& name, std::string_view bytes);

// Prints `what` and aborts when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace tc::fuzz
