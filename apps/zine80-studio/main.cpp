// The studio's builder: zine80-pack's commands compiled to WebAssembly for
// the studio page (studio.js). The page puts the files a command reads into
// the program's memory file system (the source under the work's name, the
// reader and the page to copy), gives the command line, and reads what the
// command wrote to its two streams; and it asks which body line a source
// line starts, for the live screen's start line. Packing and extracting write to the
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

// The `count` arguments standing one after another in `args`, each ended
// by a NUL.
std::vector<std::string> Words(const char* args, int count) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    words.emplace_back(args);
    args += words.back().size() + 1;
  }
  return words;
}

// The command line parsed, or false with its fault on `err`, as zine80-pack
// tells it.
bool Parsed(const char* args, int count, PackArguments& arguments, FILE* err) {
  std::string error;
  if (ParsePackArguments(Words(args, count), arguments, error)) return true;
  std::fprintf(err, "zine80-pack: %s\n", ShownSafely(error).c_str());
  return false;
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
  PackArguments arguments;
  int status = 0;
  if (!Parsed(args, count, arguments, err)) {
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

// The body line on which source line `sourceLine` (from 1) starts in the
// issue that the command line (--check, its source options and the input)
// reads: the reader's start line for the caret on that line, 0 for the
// header line. -1 when the source does not build; the error stream says
// why.
EMSCRIPTEN_KEEPALIVE int studio_body_line(const char* args, int count, int sourceLine) {
  Clear(outStream);
  Clear(errStream);
  FILE* err = open_memstream(&errStream.bytes, &errStream.size);
  if (err == nullptr) return -1;
  PackArguments arguments;
  uint32_t bodyLine = 0;
  bool found = false;
  if (Parsed(args, count, arguments, err)) {
    if (arguments.action != PackArguments::Action::kRun ||
        arguments.request.mode != PackRequest::Mode::kCheck || sourceLine < 1) {
      std::fprintf(err, "zine80-pack: the body line is asked of --check and a source line\n");
    } else {
      found =
          BodyLineOfInputLine(arguments.request, static_cast<uint32_t>(sourceLine), bodyLine, err);
    }
  }
  std::fclose(err);
  return found ? static_cast<int>(bodyLine) : -1;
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
