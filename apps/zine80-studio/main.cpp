// The studio's builder: zine80-pack's commands compiled to WebAssembly for
// the studio page (studio.js). The page puts the files a command reads into
// the program's memory file system (the source under the work's name, the
// reader and the page to copy), gives the command line, and reads what the
// command wrote to its two streams. Packing and extracting write to the
// output stream ("-o -"), so the builder's writing of output files is never
// reached; --preview is the native builder's alone (the page's PNG is the
// live screen's picture, which the edition draws with the same renderer).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack/diagnostic.h"
#include "pack/input_encoding.h"
#include "pack/input_reading.h"
#include "pack/pack_arguments.h"
#include "pack/pack_command.h"

namespace {

// What the last command wrote to each of its two streams.
struct Stream {
  char* bytes = nullptr;
  size_t size = 0;
};
Stream outStream, errStream;

void Clear(Stream& s) {
  std::free(s.bytes);
  s = Stream{};
}

}  // namespace

extern "C" {

// Puts `size` bytes at `bytes` into the file `name`; false when it cannot.
EMSCRIPTEN_KEEPALIVE int studio_put_file(const char* name, const uint8_t* bytes, int size) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return 0;
  const bool whole =
      std::fwrite(bytes, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  return std::fclose(f) == 0 && whole ? 1 : 0;
}

// Runs one command line of zine80-pack, its `count` arguments standing one
// after another in `args`, each ended by a NUL. Returns the exit status as
// zine80-pack's: 0 done, 1 refused, 2 a bad option.
EMSCRIPTEN_KEEPALIVE int studio_run(const char* args, int count) {
  Clear(outStream);
  Clear(errStream);
  FILE* out = open_memstream(&outStream.bytes, &outStream.size);
  FILE* err = open_memstream(&errStream.bytes, &errStream.size);
  if (out == nullptr || err == nullptr) return 1;
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    words.emplace_back(args);
    args += words.back().size() + 1;
  }
  PackArguments arguments;
  std::string error;
  int status = 0;
  if (!ParsePackArguments(words, arguments, error)) {
    std::fprintf(err, "zine80-pack: %s\n", ShownSafely(error).c_str());
    status = 2;
  } else if (arguments.action == PackArguments::Action::kHelp) {
    // The studio offers the source options that this builder has.
    std::fprintf(out, "%s%s", kPackUsage, PackHelp().c_str());
  } else if (arguments.action != PackArguments::Action::kRun) {
    std::fprintf(err, "zine80-pack: the studio runs packing, --check, --extract and --help only\n");
    status = 2;
  } else {
    status = RunPackRequest(arguments.request, out, err);
  }
  std::fclose(out);
  std::fclose(err);
  return status;
}

// The source in the file `name`, written in `encoding`, as UTF-8 on the
// output stream, as packing with --encoding reads it before it parses.
// 1 when it cannot be read or turned: --check with --encoding says why.
EMSCRIPTEN_KEEPALIVE int studio_convert(const char* name, const char* encoding) {
  Clear(outStream);
  Clear(errStream);
  std::vector<uint8_t> file;
  std::string error, text;
  Diagnostic fault;
  if (!EncodingKnown(encoding) ||
      !ReadBoundedInput(name, kMostSourceBytes, "issue source", file, error) ||
      !ConvertToUtf8(file, encoding, text, fault)) {
    return 1;
  }
  outStream.bytes = static_cast<char*>(std::malloc(text.size() + 1));
  if (outStream.bytes == nullptr) return 1;
  text.copy(outStream.bytes, text.size());
  outStream.size = text.size();
  return 0;
}

// What the last command wrote to its output stream and to its error stream.
EMSCRIPTEN_KEEPALIVE const char* studio_out() {
  return outStream.bytes;
}
EMSCRIPTEN_KEEPALIVE int studio_out_size() {
  return static_cast<int>(outStream.size);
}
EMSCRIPTEN_KEEPALIVE const char* studio_err() {
  return errStream.bytes;
}
EMSCRIPTEN_KEEPALIVE int studio_err_size() {
  return static_cast<int>(errStream.size);
}

}  // extern "C"

int main() {}
