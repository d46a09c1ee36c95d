#include "pack/diagnostic.h"

#include <algorithm>
#include <numeric>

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
  if (capacity_ == 0) return;
  if (kept_.size() < capacity_) {
    kept_.push_back(std::move(d));
    order_.push_back(order);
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

// The length of the UTF-8 sequence at s[p] (shortest form, no surrogate,
// at most U+10FFFF), or 0 when none starts there.
size_t Utf8Length(const std::string& s, size_t p) {
  const auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = at(p);
  size_t n = 0;
  uint32_t cp = 0;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (p + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((at(p + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(p + i) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

}  // namespace

std::string ShownSafely(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t p = 0; p < name.size();) {
    const unsigned char b = static_cast<unsigned char>(name[p]);
    const char* named = nullptr;
    switch (b) {
      case 0x07:
        named = "\\a";
        break;
      case 0x08:
        named = "\\b";
        break;
      case 0x09:
        named = "\\t";
        break;
      case 0x0A:
        named = "\\n";
        break;
      case 0x0B:
        named = "\\v";
        break;
      case 0x0C:
        named = "\\f";
        break;
      case 0x0D:
        named = "\\r";
        break;
      case 0x1B:
        named = "\\e";
        break;
      default:
        break;
    }
    if (named != nullptr) {
      shown += named;
      ++p;
      continue;
    }
    const size_t n = Utf8Length(name, p);
    // The C1 controls, U+0080 to U+009F, come as C2 80 to C2 9F.
    const bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(name[p + 1]) < 0xA0;
    if (n == 0 || b < 0x20 || b == 0x7F || c1) {
      for (size_t i = 0; i < (c1 ? 2 : 1); ++i) {
        const unsigned char x = static_cast<unsigned char>(name[p + i]);
        shown += "\\x";
        shown += kHex[x >> 4];
        shown += kHex[x & 15];
      }
      p += c1 ? 2 : 1;
      continue;
    }
    shown.append(name, p, n);
    p += n;
  }
  return shown;
}
