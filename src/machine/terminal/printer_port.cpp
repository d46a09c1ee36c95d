#include "machine/terminal/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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

uint8_t PrinterStatusAt(const std::string& path) {
  // O_NONBLOCK: opening a FIFO that nobody reads fails at once (ENXIO)
  // instead of waiting for a reader.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kPrinterError;
  uint8_t status = kPrinterReady;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    int lines = 0;
    if (ioctl(fd, LPGETSTATUS, &lines) == 0) status = BiosStatusFromLines(lines);
  }
  close(fd);
  return status;
}
