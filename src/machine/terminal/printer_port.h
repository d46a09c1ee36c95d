// LPT1 on the terminal PC: which device or file stands for the printer, and
// its BIOS status byte.
#pragma once

#include <cstdint>
#include <string>

// BIOS printer status bits (interrupt 17h).
constexpr uint8_t kPrinterNotBusy = 0x80;
constexpr uint8_t kPrinterPaperOut = 0x20;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterError = 0x08;
// A printer that takes bytes: not busy and selected.
constexpr uint8_t kPrinterReady = kPrinterNotBusy | kPrinterSelected;

// `configured` (the environment's ZINE80_PRINTER) when it is set and not
// empty; else /dev/usb/lp0 when it exists, else /dev/lp0.
std::string PrinterPath(const char* configured);

// The BIOS status of the printer at `path`: not ready (the error bit) when it
// cannot be opened for writing (a FIFO without a reader included); for a
// character device the status lines the Linux printer driver reports; ready
// for a writable file, FIFO or a device without status lines, and for a file
// that OpenPrinter would make.
uint8_t PrinterStatusAt(const std::string& path);

// Opens the printer at `path` to append to it, without waiting; a file that
// does not exist is made (mode 0644 less the umask) when its folder exists
// and takes it, unless the name is under /dev. -1 (errno set) otherwise.
int OpenPrinter(const std::string& path);

// The status lines of the Linux printer driver (LPGETSTATUS: the parallel
// port's status register, where the error and acknowledge lines are low
// when active) as the BIOS status byte.
uint8_t BiosStatusFromLines(int lines);
