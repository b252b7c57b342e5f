/*
 * Checks a text in one forward pass, building no values and keeping only a read position and one
 * error. The entry function makes a checker for one call; its run() accepts blanks, one value and
 * blanks again, and then needs the text to be used up. Values recurse through arrays and objects,
 * each reader leaving the position just behind what it accepted. The first failure records its
 * position and reason, and false then travels up through all the callers without another read.
 */
#include "strict_json.h"

#include "hex_digit.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A recursive-descent reader of the RFC 8259 grammar that only says whether the text fits.
class Checker {
 public:
  explicit Checker(const QByteArray& text) : text_(text) {}

  std::optional<JsonSyntaxError> run() {
    skipWhitespace();
    if (!value(0)) return error_;
    skipWhitespace();
    if (pos_ != text_.size()) return JsonSyntaxError{pos_, QStringLiteral("garbage at the end")};
    return std::nullopt;
  }

 private:
  // Takes the offset from pos_ as it stands, so a reader must call this before moving past the
  // spot to be reported.
  bool fail(const char* reason) {
    error_ = JsonSyntaxError{pos_, QString::fromLatin1(reason)};
    return false;
  }
  bool atEnd() const { return pos_ >= text_.size(); }
  // At the end this gives a NUL, which matches no character the grammar asks for, so callers can
  // compare without a bounds check.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }

  void skipWhitespace() {
    while (!atEnd()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // Looks only at the word's own letters: in "truex" the x is left for the caller, which refuses
  // it.
  bool literal(const char* word) {
    for (const char* p = word; *p != '\0'; ++p) {
      if (peek() != *p) return fail("unknown literal");
      ++pos_;
    }
    return true;
  }

  // Expects blanks to be skipped already. `depth` counts the arrays and objects around this value,
  // 0 at the top.
  bool value(int depth) {
    if (atEnd()) return fail("a value is missing");
    switch (text_[pos_]) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool object(int depth) {
    // Bounds the recursion and so the stack: the 512th level passes, the 513th is refused at its
    // bracket.
    if (depth > kMaxJsonDepth) return fail("nested too deeply");
    ++pos_;  // {
    skipWhitespace();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      // Also reached after a comma, so {"a":1,} fails here at the brace. Names are not remembered,
      // so duplicates pass.
      if (peek() != '"') return fail("a member name is missing");
      if (!string()) return false;
      skipWhitespace();
      if (peek() != ':') return fail("a colon is missing");
      ++pos_;
      skipWhitespace();
      if (!value(depth)) return false;
      skipWhitespace();
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      if (peek() != ',') return fail("a comma or } is missing");
      ++pos_;
      skipWhitespace();
    }
  }

  bool array(int depth) {
    if (depth > kMaxJsonDepth) return fail("nested too deeply");
    ++pos_;  // [
    skipWhitespace();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      if (!value(depth)) return false;
      skipWhitespace();
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      if (peek() != ',') return fail("a comma or ] is missing");
      ++pos_;
      skipWhitespace();
    }
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number() {
    if (peek() == '-') ++pos_;
    // A leading zero ends the integer part: in "01" the 1 stays unread and run() reports garbage
    // at offset 1.
    if (peek() == '0') {
      ++pos_;
    } else if (isDigit(peek())) {
      while (isDigit(peek())) ++pos_;
    } else {
      return fail("not a value");
    }
    if (peek() == '.') {
      ++pos_;
      if (!isDigit(peek())) return fail("a digit must follow the decimal point");
      while (isDigit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!isDigit(peek())) return fail("the exponent has no digits");
      while (isDigit(peek())) ++pos_;
    }
    return true;
  }

  // Four hexadecimal digits after "\u"; -1 when they are not there.
  int escapedUnit() {
    // On failure pos_ stays at the first digit's place; it moves only once all four have been
    // read.
    if (pos_ + 4 > text_.size()) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexDigitValue(text_[pos_ + i]);
      if (digit < 0) return -1;
      unit = unit * 16 + digit;
    }
    pos_ += 4;
    return unit;
  }

  bool escape() {
    ++pos_;  // the backslash
    const char c = peek();
    switch (c) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        ++pos_;
        return true;
      case 'u':
        break;
      default:
        return fail("invalid escape");
    }
    ++pos_;
    const int unit = escapedUnit();
    if (unit < 0) return fail("\\u needs four hexadecimal digits");
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone low surrogate");
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (peek() != '\\' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') {
      return fail("lone high surrogate");
    }
    pos_ += 2;
    const int low = escapedUnit();
    if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
    return true;
  }

  // One UTF-8 sequence from a lead byte of 0x80 or above: no overlong forms, no surrogates,
  // nothing above U+10FFFF.
  bool utf8Sequence() {
    const auto byte = [this](qsizetype i) { return static_cast<unsigned char>(text_[i]); };
    const unsigned char lead = byte(pos_);
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // The narrowed bounds apply to the second byte alone: E0 80 would be overlong, ED A0 would
      // start a surrogate, F4 90 would exceed U+10FFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return fail("not UTF-8");
    }
    // Must precede the reads below, which do not check the end themselves.
    if (pos_ + length > text_.size()) return fail("not UTF-8");
    if (byte(pos_ + 1) < low || byte(pos_ + 1) > high) return fail("not UTF-8");
    for (int i = 2; i < length; ++i) {
      if (byte(pos_ + i) < 0x80 || byte(pos_ + i) > 0xBF) return fail("not UTF-8");
    }
    pos_ += length;
    return true;
  }

  bool string() {
    ++pos_;  // the opening quote
    while (true) {
      if (atEnd()) return fail("unterminated string");
      // Unsigned, since where char is signed a byte such as 0xC3 would be negative and pass for a
      // control character.
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      if (c == '\\') {
        if (!escape()) return false;
      } else if (c >= 0x80) {
        if (!utf8Sequence()) return false;
      } else {
        ++pos_;
      }
    }
  }

  // Not a copy: the text must outlive the checker.
  const QByteArray& text_;
  qsizetype pos_ = 0;
  JsonSyntaxError error_;
};

}  // namespace

// An empty or blank text is an error too: a value is missing.
std::optional<JsonSyntaxError> findJsonSyntaxError(const QByteArray& text) {
  return Checker(text).run();
}
