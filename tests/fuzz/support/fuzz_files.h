// What the fuzz targets share: a private working directory for the files a door routine reads
// and writes, and a check that stops the run so that libFuzzer keeps the input.
#pragma once

#include <string>
#include <string_view>

namespace tc::fuzz {

// Makes a fresh directory under $TMPDIR (else /tmp), removed again when the process exits, and
// makes it the working directory. Call once, from LLVMFuzzerInitialize: paths given to the
// fuzzer on the command line must then be absolute.
void EnterScratchDirectory();

// Writes `bytes` as the file `name` of the working directory, replacing it.
void PutFile(const std::string& name, std::string_view bytes);

// Prints `what` and aborts when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace tc::fuzz
