#include "engine/parser/lexer.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "engine/parser/parse_errors.h"

namespace engine::parser {
namespace {

// SQL Server's reserved keywords, sorted for binary search.
constexpr std::string_view kReserved[] = {
    "ADD",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "AS",
    "ASC",
    "AUTHORIZATION",
    "BACKUP",
    "BEGIN",
    "BETWEEN",
    "BREAK",
    "BROWSE",
    "BULK",
    "BY",
    "CASCADE",
    "CASE",
    "CHECK",
    "CHECKPOINT",
    "CLOSE",
    "CLUSTERED",
    "COALESCE",
    "COLLATE",
    "COLUMN",
    "COMMIT",
    "COMPUTE",
    "CONSTRAINT",
    "CONTAINS",
    "CONTAINSTABLE",
    "CONTINUE",
    "CONVERT",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "CURSOR",
    "DATABASE",
    "DBCC",
    "DEALLOCATE",
    "DECLARE",
    "DEFAULT",
    "DELETE",
    "DENY",
    "DESC",
    "DISK",
    "DISTINCT",
    "DISTRIBUTED",
    "DOUBLE",
    "DROP",
    "DUMP",
    "ELSE",
    "END",
    "ERRLVL",
    "ESCAPE",
    "EXCEPT",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXIT",
    "EXTERNAL",
    "FETCH",
    "FILE",
    "FILLFACTOR",
    "FOR",
    "FOREIGN",
    "FREETEXT",
    "FREETEXTTABLE",
    "FROM",
    "FULL",
    "FUNCTION",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOLDLOCK",
    "IDENTITY",
    "IDENTITYCOL",
    "IDENTITY_INSERT",
    "IF",
    "IN",
    "INDEX",
    "INNER",
    "INSERT",
    "INTERSECT",
    "INTO",
    "IS",
    "JOIN",
    "KEY",
    "KILL",
    "LEFT",
    "LIKE",
    "LINENO",
    "LOAD",
    "MERGE",
    "NATIONAL",
    "NOCHECK",
    "NONCLUSTERED",
    "NOT",
    "NULL",
    "NULLIF",
    "OF",
    "OFF",
    "OFFSETS",
    "ON",
    "OPEN",
    "OPENDATASOURCE",
    "OPENQUERY",
    "OPENROWSET",
    "OPENXML",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OVER",
    "PERCENT",
    "PIVOT",
    "PLAN",
    "PRECISION",
    "PRIMARY",
    "PRINT",
    "PROC",
    "PROCEDURE",
    "PUBLIC",
    "RAISERROR",
    "READ",
    "READTEXT",
    "RECONFIGURE",
    "REFERENCES",
    "REPLICATION",
    "RESTORE",
    "RESTRICT",
    "RETURN",
    "REVERT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROWCOUNT",
    "ROWGUIDCOL",
    "RULE",
    "SAVE",
    "SCHEMA",
    "SECURITYAUDIT",
    "SELECT",
    "SEMANTICKEYPHRASETABLE",
    "SEMANTICSIMILARITYDETAILSTABLE",
    "SEMANTICSIMILARITYTABLE",
    "SESSION_USER",
    "SET",
    "SETUSER",
    "SHUTDOWN",
    "SOME",
    "STATISTICS",
    "SYSTEM_USER",
    "TABLE",
    "TABLESAMPLE",
    "TEXTSIZE",
    "THEN",
    "TO",
    "TOP",
    "TRAN",
    "TRANSACTION",
    "TRIGGER",
    "TRUNCATE",
    "TRY_CONVERT",
    "TSEQUAL",
    "UNION",
    "UNIQUE",
    "UNPIVOT",
    "UPDATE",
    "UPDATETEXT",
    "USE",
    "USER",
    "VALUES",
    "VARYING",
    "VIEW",
    "WAITFOR",
    "WHEN",
    "WHERE",
    "WHILE",
    "WITH",
    "WITHIN",
    "WRITETEXT",
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsWordStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || u >= 0x80;
}
bool IsWordChar(char c) {
  return IsWordStart(c) || IsDigit(c) || c == '@' || c == '$';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

class Lexer {
 public:
  Lexer(std::string_view text, bool quoted_identifier)
      : text_(text), quoted_identifier_(quoted_identifier) {}
  void set_quoted_identifier(bool on) { quoted_identifier_ = on; }

  std::vector<Token> Run() {
    std::vector<Token> out;
    while (true) {
      NextToken(out.emplace_back());
      if (out.back().kind == TokenKind::kEnd) return out;
    }
  }

  // Makes `t` the next token; a kEnd token at the end of the text (again on every later call).
  void NextToken(Token& t) {
    SkipBlanksAndComments();
    t.kind = TokenKind::kEnd;
    t.text = t.value = {};
    t.reserved = false;
    if (t.unescaped) t.unescaped.reset();
    t.offset = pos_;
    t.line = line_;
    if (pos_ >= text_.size()) {
      t.end = pos_;
      return;
    }
    Scan(t);
    t.end = pos_;
    t.text = text_.substr(t.offset, t.end - t.offset);
    if (t.kind != TokenKind::kQuotedIdentifier && t.kind != TokenKind::kString &&
        t.kind != TokenKind::kUnicodeString)
      t.value = t.text;
    if (t.kind == TokenKind::kWord) t.reserved = IsReservedKeyword(t.text);
    // Only quoted forms can hold a line end.
    if (t.kind == TokenKind::kString || t.kind == TokenKind::kUnicodeString ||
        t.kind == TokenKind::kQuotedIdentifier)
      line_ = CountLines(text_, t.offset, t.end, line_);
  }

 private:
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      const std::size_t start = pos_;
      if (IsBlank(c)) {
        if (c == '\n' || (c == '\r' && At(pos_ + 1) != '\n')) ++line_;
        ++pos_;
        continue;
      } else if (c == '-' && At(pos_ + 1) == '-') {
        while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && At(pos_ + 1) == '*') {
        SkipBlockComment();
      } else {
        return;
      }
      line_ = CountLines(text_, start, pos_, line_);
    }
  }

  // /* ... */ comments nest.
  void SkipBlockComment() {
    int depth = 0;
    while (pos_ < text_.size()) {
      if (text_[pos_] == '/' && At(pos_ + 1) == '*') {
        ++depth;
        pos_ += 2;
      } else if (text_[pos_] == '*' && At(pos_ + 1) == '/') {
        pos_ += 2;
        if (--depth == 0) return;
      } else {
        ++pos_;
      }
    }
    throw errors::MissingEndCommentMark(line_);
  }

  // Reads a quoted run ending at `close`, where a doubled `close` stands for one.
  void ScanQuoted(Token& t, std::size_t body_start, char close) {
    pos_ = body_start;
    bool doubled = false;
    while (true) {
      if (pos_ >= text_.size())
        throw errors::UnclosedQuotationMark(text_.substr(body_start), line_);
      if (text_[pos_] == close) {
        if (At(pos_ + 1) == close) {
          doubled = true;
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      ++pos_;
    }
    const std::string_view body = text_.substr(body_start, pos_ - 1 - body_start);
    if (!doubled) {
      t.value = body;
      return;
    }
    auto value = std::make_shared<std::string>();
    value->reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
      *value += body[i];
      if (body[i] == close) ++i;  // the second of a doubled pair
    }
    t.value = *value;
    t.unescaped = std::move(value);
  }

  void ScanNumber(Token& t) {
    t.kind = TokenKind::kNumber;
    while (IsDigit(At(pos_))) ++pos_;
    if (At(pos_) == '.') {
      ++pos_;
      while (IsDigit(At(pos_))) ++pos_;
    }
    if (At(pos_) == 'e' || At(pos_) == 'E') {
      std::size_t p = pos_ + 1;
      if (At(p) == '+' || At(p) == '-') ++p;
      if (IsDigit(At(p))) {
        while (IsDigit(At(p))) ++p;
        pos_ = p;
      }
    }
  }

  void Scan(Token& t) {
    const char c = text_[pos_];
    const char n = At(pos_ + 1);
    if ((c == 'N' || c == 'n') && n == '\'') {
      t.kind = TokenKind::kUnicodeString;
      ScanQuoted(t, pos_ + 2, '\'');
    } else if (c == '0' && (n == 'x' || n == 'X')) {
      t.kind = TokenKind::kBinary;
      pos_ += 2;
      while (IsHex(At(pos_))) ++pos_;
    } else if (IsDigit(c) || (c == '.' && IsDigit(n))) {
      ScanNumber(t);
    } else if (c == '$' && (IsDigit(n) || (n == '.' && IsDigit(At(pos_ + 2))))) {
      ++pos_;
      ScanNumber(t);
      t.kind = TokenKind::kMoney;
    } else if (IsWordStart(c) || (c == '$' && IsWordStart(n) && n != '#')) {
      // $action (MERGE's OUTPUT) and the other $ pseudo-columns read as words.
      t.kind = TokenKind::kWord;
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
    } else if (c == '@') {
      t.kind = TokenKind::kVariable;
      ++pos_;
      if (At(pos_) == '@') ++pos_;
      const std::size_t name_start = pos_;
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
      if (pos_ == name_start)
        throw errors::IncorrectSyntaxNear(text_.substr(t.offset, pos_ - t.offset), line_);
    } else if (c == '\'' || (c == '"' && !quoted_identifier_)) {
      t.kind = TokenKind::kString;
      ScanQuoted(t, pos_ + 1, c);
    } else if (c == '[' || c == '"') {
      t.kind = TokenKind::kQuotedIdentifier;
      ScanQuoted(t, pos_ + 1, c == '[' ? ']' : '"');
      if (t.value.empty()) throw errors::ZeroLengthName(line_);
    } else {
      ScanOperator(t);
    }
  }

  void ScanOperator(Token& t) {
    t.kind = TokenKind::kOperator;
    const char c = text_[pos_];
    const char n = At(pos_ + 1);
    switch (c) {
      case '<':
        if (n == '>' || n == '=') return Take(2);
        return Take(1);
      case '>':
        if (n == '=') return Take(2);
        return Take(1);
      case '!':
        if (n == '=' || n == '<' || n == '>') return Take(2);
        break;  // a lone ! is no operator
      case '+':
      case '-':
      case '*':
      case '/':
      case '%':
      case '&':
      case '|':
      case '^':
        if (n == '=') return Take(2);  // compound assignment
        return Take(1);
      case ':':
        if (n == ':') return Take(2);
        return Take(1);
      case '(':
      case ')':
      case '[':
      case ']':
      case ',':
      case '.':
      case ';':
      case '=':
      case '~':
        return Take(1);
      default:
        break;
    }
    throw errors::IncorrectSyntaxNear(text_.substr(pos_, 1), line_);
  }

  void Take(std::size_t n) { pos_ += n; }

  std::string_view text_;
  bool quoted_identifier_ = true;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

bool IsReservedKeyword(std::string_view word) {
  // The keywords sharing a first letter, as a range of the sorted list, one range per letter.
  struct Range {
    std::size_t begin = 0, end = 0;
  };
  static const auto by_letter = [] {
    std::array<Range, 26> r{};
    for (std::size_t i = 0; i < std::size(kReserved); ++i) {
      Range& range = r[static_cast<std::size_t>(kReserved[i][0] - 'A')];
      if (range.begin == range.end) range.begin = i;
      range.end = i + 1;
    }
    return r;
  }();
  if (word.size() < 2) return false;
  const char first = UpperAsciiChar(word[0]);
  if (first < 'A' || first > 'Z') return false;
  const Range range = by_letter[static_cast<std::size_t>(first - 'A')];
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const std::string_view k = kReserved[i];
    if (k.size() != word.size()) continue;
    std::size_t j = 1;
    while (j < k.size() && UpperAsciiChar(word[j]) == k[j]) ++j;
    if (j == k.size()) return true;
  }
  return false;
}

bool IsRegularIdentifier(std::string_view name) {
  if (name.empty() || !IsWordStart(name[0])) return false;
  if (!std::all_of(name.begin(), name.end(), IsWordChar)) return false;
  // N'..' would read as a string, 0x.. as binary.
  return !IsReservedKeyword(name);
}

bool IsVariableName(std::string_view name) {
  if (name.size() < 2 || name[0] != '@') return false;
  const std::string_view rest = name.substr(name[1] == '@' ? 2 : 1);
  return !rest.empty() && std::all_of(rest.begin(), rest.end(), IsWordChar);
}

int CountLines(std::string_view text, std::size_t from, std::size_t to, int line) {
  for (std::size_t i = from; i < to && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
    } else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      ++line;
    }
  }
  return line;
}

std::vector<Token> Tokenize(std::string_view text, bool quoted_identifier) {
  return Lexer(text, quoted_identifier).Run();
}

std::string Token::Upper() const {
  return kind == TokenKind::kWord ? UpperAscii(text) : std::string();
}

struct TokenStream::Impl {
  Impl(std::string_view text, bool quoted_identifier) : lexer(text, quoted_identifier) {}
  Lexer lexer;
};

TokenStream::TokenStream(std::string_view text, bool quoted_identifier)
    : impl_(std::make_unique<Impl>(text, quoted_identifier)) {}
TokenStream::~TokenStream() = default;
void TokenStream::Next(Token& t) {
  impl_->lexer.NextToken(t);
}
void TokenStream::set_quoted_identifier(bool on) {
  impl_->lexer.set_quoted_identifier(on);
}

}  // namespace engine::parser
