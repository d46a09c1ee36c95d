/*
 * Keeps the findings that come first by position while counting all of them. DiagnosticList fills
 * up to its capacity and from then on drops whichever finding would be told last, so the totals
 * come from counters and not from the kept entries. PlaceOf gives the one order that both this
 * displacement and SortDiagnostics use. Messages are built whole and then go through ShownSafely,
 * so that the input name and the text are escaped together.
 */
#include "pack/diagnostic.h"

#include <algorithm>
#include <numeric>

#include "machine/utf8.h"

namespace {

// The place of a diagnostic in the order told: line, then column, the
// whole line's last, then the order found.
struct Place {
  uint32_t line;
  uint32_t column;
  size_t order;
  bool operator<(const Place& o) const {
    if (line != o.line) return line < o.line;
    if (column != o.column) return column < o.column;
    return order < o.order;
  }
};

Place PlaceOf(const Diagnostic& d, size_t order) {
  return {d.line, d.column == 0 ? UINT32_MAX : d.column, order};
}

}  // namespace

void DiagnosticList::push_back(Diagnostic d) {
  const size_t order = total_++;
  if (!d.warning) ++faults_;
  if (d.line >= lineSeen_.size())
    lineSeen_.resize(std::max<size_t>(d.line + 1, lineSeen_.size() * 2));
  if (!lineSeen_[d.line]) {
    lineSeen_[d.line] = true;
    ++lineCount_;
  }
  // The counters are already updated here, so a list of capacity 0 still counts what it drops.
  if (capacity_ == 0) return;
  if (kept_.size() < capacity_) {
    kept_.push_back(std::move(d));
    order_.push_back(order);
    // last_ matters only for a full list, so it is first worked out when the last free place is
    // taken.
    if (kept_.size() == capacity_) {
      last_ = 0;
      for (size_t i = 1; i < kept_.size(); ++i) {
        if (PlaceOf(kept_[last_], order_[last_]) < PlaceOf(kept_[i], order_[i])) last_ = i;
      }
    }
    return;
  }
  // Full: the new one displaces the one told last, if it comes before it.
  if (!(PlaceOf(d, order) < PlaceOf(kept_[last_], order_[last_]))) return;
  // Erasing and appending, instead of overwriting in place, keeps the entries in the order added.
  // Both vectors must lose the same index to stay parallel.
  kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(last_));
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(last_));
  kept_.push_back(std::move(d));
  order_.push_back(order);
  last_ = 0;
  for (size_t i = 1; i < kept_.size(); ++i) {
    if (PlaceOf(kept_[last_], order_[last_]) < PlaceOf(kept_[i], order_[i])) last_ = i;
  }
}

void DiagnosticList::clear() {
  kept_.clear();
  order_.clear();
  last_ = total_ = faults_ = lineCount_ = 0;
  lineSeen_.clear();
}

bool HasFaults(const DiagnosticList& diagnostics) {
  return diagnostics.faults() > 0;
}

void SortDiagnostics(DiagnosticList& list) {
  std::vector<size_t> index(list.kept_.size());
  std::iota(index.begin(), index.end(), size_t{0});
  // Order numbers differ, so no two places compare equal, and std::sort, though not stable, leaves
  // findings at one place in the order added.
  std::sort(index.begin(), index.end(), [&list](size_t a, size_t b) {
    return PlaceOf(list.kept_[a], list.order_[a]) < PlaceOf(list.kept_[b], list.order_[b]);
  });
  std::vector<Diagnostic> kept;
  std::vector<size_t> order;
  for (size_t i : index) {
    kept.push_back(std::move(list.kept_[i]));
    order.push_back(list.order_[i]);
  }
  list.kept_ = std::move(kept);
  list.order_ = std::move(order);
  // The entries have moved, so last_ must move too, or the next push_back on a full list would
  // displace the wrong one.
  if (!list.kept_.empty()) list.last_ = list.kept_.size() - 1;
}

namespace {

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string DiagnosticTotals(const DiagnosticList& diagnostics) {
  const size_t faults = diagnostics.faults();
  std::string totals = Counted(faults, "fault", "faults") + " and " +
                       Counted(diagnostics.total() - faults, "warning", "warnings");
  if (diagnostics.total() > 0) totals += " in " + Counted(diagnostics.lines(), "line", "lines");
  return totals;
}

std::string FormatDiagnostic(const std::string& inputName, const Diagnostic& d) {
  std::string s = "zine80-pack: " + inputName + ":" + std::to_string(d.line) + ":";
  if (d.column > 0) s += std::to_string(d.column) + ":";
  s += d.warning ? " warning: " : " ";
  s += d.text;
  return ShownSafely(s);
}

namespace {

// The escape of a control byte that has a letter of its own, or nullptr.
const char* NamedEscape(unsigned char b) {
  switch (b) {
    case 0x07:
      return "\\a";
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0B:
      return "\\v";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    case 0x1B:
      return "\\e";
    case '\\':
      // A backslash is doubled so that one in a name cannot be taken for the start of an escape.
      return "\\\\";
    default:
      return nullptr;
  }
}

}  // namespace

std::string ShownSafely(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t p = 0; p < name.size();) {
    const unsigned char b = static_cast<unsigned char>(name[p]);
    if (const char* named = NamedEscape(b)) {
      shown += named;
      ++p;
      continue;
    }
    uint32_t codePoint = 0;
    const size_t n = DecodeUtf8(name, p, codePoint);
    // A byte that starts no character, another control, or a C1 control
    // (U+0080 to U+009F) goes out as its hex bytes.
    const bool control =
        n == 0 || codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint < 0xA0);
    if (control) {
      // At least one byte is consumed, so the loop advances over bad input. A lone byte 9B gives
      // \x9b, while U+009B, stored as C2 9B, gives \xc2\x9b.
      const size_t count = n == 0 ? 1 : n;
      for (size_t i = 0; i < count; ++i) {
        const unsigned char x = static_cast<unsigned char>(name[p + i]);
        shown += "\\x";
        shown += kHex[x >> 4];
        shown += kHex[x & 15];
      }
      p += count;
      continue;
    }
    shown.append(name, p, n);
    p += n;
  }
  return shown;
}

std::string WithThousands(size_t n) {
  std::string digits = std::to_string(n);
  // Working from the right leaves the positions still to come valid: 1234567 becomes 1234,567 at i
  // = 4, then 1,234,567 at i = 1. The signed index lets the loop end below zero.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<size_t>(i), ",");
  }
  return digits;
}
