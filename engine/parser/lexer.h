// Lexer: Transact-SQL batch text -> tokens.
//
// Each token keeps its raw text, its byte offset range in the batch and its 1-based line, so the
// parser can cut a statement's exact source text out of the batch. A line ends at CR LF, LF or a
// lone CR; each counts as one line end.
//
// Thread safety: stateless free functions.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/ascii.h"

namespace engine::parser {

enum class TokenKind {
  kEnd,               // end of the batch; text is empty
  kWord,              // a regular identifier or keyword: letters, digits, _ @ # $
  kQuotedIdentifier,  // [name], or "name" under QUOTED_IDENTIFIER ON; value is unquoted
  kVariable,          // @name or @@NAME; value == text
  kNumber,            // 12, 1.5, .5, 1e3, 1.5E-2
  kMoney,             // $12, $1.5, $.5: a money constant
  kString,            // 'text' ("text" under QUOTED_IDENTIFIER OFF); value has the quotes
                      // removed and doubled quotes undone
  kUnicodeString,     // N'text'
  kBinary,            // 0x1F
  kOperator,          // punctuation and operators: ( ) , . ; = <> <= += ...
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  // Views into the batch text, which must outlive the token (or into `unescaped` below).
  std::string_view text;   // exactly as in the batch
  std::string_view value;  // identifiers and strings: unquoted; otherwise == text
  bool reserved = false;   // kWord that is a reserved keyword (SELECT, FROM, ...)
  std::size_t offset = 0;  // byte offset of the first character
  std::size_t end = 0;     // byte offset one past the last character
  int line = 1;
  // A quoted form whose doubled quotes were undone: `value` views this copy (on the heap, so the
  // view survives moving the token).
  std::shared_ptr<const std::string> unescaped;

  // Whether the token is the word `upper_kw`, given in upper case, in any letter case (quoted
  // identifiers never match).
  bool Is(std::string_view upper_kw) const {
    if (kind != TokenKind::kWord || text.size() != upper_kw.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (UpperAsciiChar(text[i]) != upper_kw[i]) return false;
    return true;
  }
  // kWord: the text upper-cased (ASCII); empty otherwise.
  std::string Upper() const;
};

// Splits a batch into tokens, skipping blanks and comments. The last token is always kEnd.
// Throws SqlError 105 for an unclosed string or quoted identifier, 113 for an unclosed /* comment.
// `quoted_identifier`: SET QUOTED_IDENTIFIER; when false, "text" is a string, not a name.
std::vector<Token> Tokenize(std::string_view text, bool quoted_identifier = true);

// The tokens of a batch one at a time, so a long batch need not be held as tokens whole.
class TokenStream {
 public:
  explicit TokenStream(std::string_view text, bool quoted_identifier = true);
  ~TokenStream();
  TokenStream(const TokenStream&) = delete;
  TokenStream& operator=(const TokenStream&) = delete;
  // Makes `t` the next token (reusing its storage); kEnd at the end, again on every later call.
  // Throws as Tokenize does.
  void Next(Token& t);
  // SET QUOTED_IDENTIFIER for the tokens lexed from now on.
  void set_quoted_identifier(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether `word` (any letter case) is a reserved keyword, which must be quoted to be a name.
bool IsReservedKeyword(std::string_view word);

// Whether `name` can be written without brackets: a regular identifier that is not reserved.
bool IsRegularIdentifier(std::string_view name);

// Whether `name` reads back as one variable token: @name or @@name.
bool IsVariableName(std::string_view name);

// Advances `line` over text[from, to): counts CR LF, LF and lone CR as one line end each.
int CountLines(std::string_view text, std::size_t from, std::size_t to, int line);

}  // namespace engine::parser
