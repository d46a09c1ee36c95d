// zine80-pack: packs an issue into a copy of the viewer, checks an issue's
// source, or extracts the issue of a viewer.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/diagnostic.h"
#include "pack/html_edition.h"
#include "pack/pack_arguments.h"
#include "pack/pack_command.h"
#include "preview.h"
#include "version.h"

int main(int argc, char** argv) {
  PackArguments arguments;
  std::string error;
  if (!ParsePackArguments(std::vector<std::string>(argv + 1, argv + argc), arguments, error)) {
    std::fprintf(stderr, "zine80-pack: %s\n%s", ShownSafely(error).c_str(), kPackUsage);
    return 2;
  }
  PackRequest& request = arguments.request;
  switch (arguments.action) {
    case PackArguments::Action::kHelp:
      std::printf("%s%s", kPackUsage, PackHelp().c_str());
      return 0;
    case PackArguments::Action::kVersion:
      std::printf("zine80-pack %s\n", kZine80Version);
      return 0;
    case PackArguments::Action::kPreview: {
      PreviewRequest preview;
      preview.source = request;
      preview.keys = arguments.keys;
      return RunPreview(preview, stderr);
    }
    case PackArguments::Action::kRun:
      break;
  }
  if (request.html && request.page.empty()) request.page = DefaultPagePath(argv[0]);
  if (request.mode == PackRequest::Mode::kPack && request.viewer.empty()) {
    request.viewer = DefaultViewerPath(argv[0]);
  }
  // Past a file size limit, a write fails with EFBIG and is reported like a
  // full disk, instead of the signal ending the builder without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  return RunPackRequest(request, stdout, stderr);
}
