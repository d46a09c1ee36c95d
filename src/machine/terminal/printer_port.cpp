#include "machine/terminal/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

uint8_t BiosStatusFromLines(int lines) {
  // LP_PBUSY is already inverted by the port (set: not busy); LP_PERRORP and
  // LP_PACK are active low, and the BIOS reports them active high.
  uint8_t status =
      static_cast<uint8_t>(lines & (LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD | LP_PERRORP));
  return static_cast<uint8_t>(status ^ (LP_PACK | LP_PERRORP));
}

std::string PrinterPath(const char* configured) {
  if (configured != nullptr && configured[0] != '\0') return configured;
  if (access("/dev/usb/lp0", F_OK) == 0) return "/dev/usb/lp0";
  return "/dev/lp0";
}

namespace {

// A printer file that does not exist yet is made at the first print, in a
// folder that exists and takes it; a name under /dev is a device, which is
// never made.
bool MayCreate(const std::string& path) {
  if (path.starts_with("/dev/")) return false;
  const size_t slash = path.rfind('/');
  // With its slash, so that "/name" looks at "/" and a file in its place is
  // not a folder.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

int OpenPrinter(const std::string& path) {
  // O_NONBLOCK: opening a FIFO that nobody reads fails at once (ENXIO)
  // instead of waiting for a reader, and its writes wait a bounded time.
  const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT && MayCreate(path)) fd = open(path.c_str(), flags | O_CREAT, 0644);
  return fd;
}

uint8_t PrinterStatusAt(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT && MayCreate(path) ? kPrinterReady : kPrinterError;
  uint8_t status = kPrinterReady;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    int lines = 0;
    if (ioctl(fd, LPGETSTATUS, &lines) == 0) status = BiosStatusFromLines(lines);
  }
  close(fd);
  return status;
}
