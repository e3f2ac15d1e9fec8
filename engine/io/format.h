#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

/// One argument of `format`: a text or a number.
class FormatArg {
  public:
    FormatArg(std::string_view s) : v_(std::string(s)) {}
    FormatArg(const std::string& s) : v_(s) {}
    FormatArg(const char* s) : v_(std::string(s ? s : "")) {}
    FormatArg(int n) : v_(static_cast<long long>(n)) {}
    FormatArg(long n) : v_(static_cast<long long>(n)) {}
    FormatArg(long long n) : v_(n) {}
    FormatArg(unsigned n) : v_(static_cast<long long>(n)) {}
    FormatArg(unsigned long n) : v_(static_cast<long long>(n)) {}
    FormatArg(double d) : v_(d) {}
    FormatArg(float f) : v_(static_cast<double>(f)) {}
    const std::variant<std::string, long long, double>& value() const { return v_; }

  private:
    std::variant<std::string, long long, double> v_;
};

/// Fills the placeholders of a (possibly translated, possibly user-supplied) text: "%s", "%d",
/// "%02d" (any width and zero flag), "%-10s" (padded on the right), "%.Nf", "%%". Each placeholder
/// takes the next argument, converted as its kind asks ("%d" of a text gives the text, "%s" of a
/// number its shortest form). It never misbehaves: a placeholder with no argument left stays as
/// written, extra arguments are ignored, anything else after '%' is copied as is.
std::string format(std::string_view fmt, std::initializer_list<FormatArg> args);

}  // namespace engine
