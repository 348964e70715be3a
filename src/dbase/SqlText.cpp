/*
 * Cuts an SQL text into tokens and reads the verb, the changed table and the names from token
 * positions, without parsing the grammar. Tokens() drops blanks and comments, so the fixed
 * positions ShapeOf() looks at hold however the statement is laid out. Words and quoted texts both
 * go into the names, so keywords and string literals stand there beside table names.
 */
#include "dbase/SqlText.h"

namespace tallomir::dbase {

namespace {

// Quoted covers names and string literals alike, since the quote character itself is not kept.
enum class TokenKind { Word, Quoted, Other };

struct Token {
    TokenKind kind;
    QString text;
};

bool IsWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// A quoted name or literal from `at` (its opening quote) to its closing quote; a doubled
// closing quote stands for itself. An unclosed one runs to the end (SQLite rejects it).
QString Unquote(const QString& text, qsizetype& at, QChar close)
{
    QString value;
    // `at` ends just past the closing quote, so Tokens() goes on from there. 'it''s' gives it's,
    // while inside [ ] the first ] closes.
    for (++at; at < text.size(); ++at) {
        if (text[at] == close) {
            if (close != u']' && at + 1 < text.size() && text[at + 1] == close) {
                value += close;
                ++at;
                continue;
            }
            ++at;
            return value;
        }
        value += text[at];
    }
    return value;
}

std::vector<Token> Tokens(const QString& text)
{
    std::vector<Token> tokens;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c.isSpace()) {
            ++at;
        } else if (c == u'-' && at + 1 < text.size() && text[at + 1] == u'-') {
            while (at < text.size() && text[at] != u'\n')
                ++at;
        } else if (c == u'/' && at + 1 < text.size() && text[at + 1] == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), at + 2);
            at = end < 0 ? text.size() : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            tokens.push_back({TokenKind::Quoted, Unquote(text, at, close)});
        } else if (IsWordStart(c)) {
            const qsizetype start = at;
            while (at < text.size() && IsWordPart(text[at]))
                ++at;
            tokens.push_back({TokenKind::Word, text.mid(start, at - start)});
        } else {
            // Digits land here one by one: 42 becomes two Other tokens, which never count as
            // names.
            tokens.push_back({TokenKind::Other, QString(c)});
            ++at;
        }
    }
    return tokens;
}

bool IsWord(const std::vector<Token>& tokens, std::size_t at, const char* word)
{
    // False past the end, so callers need not check the length first. A quoted "OR" is a name, not
    // the keyword.
    return at < tokens.size() && tokens[at].kind == TokenKind::Word
           && tokens[at].text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

// After INSERT or UPDATE: "OR REPLACE" and its kind.
std::size_t SkipConflictClause(const std::vector<Token>& tokens, std::size_t at)
{
    return IsWord(tokens, at, "OR") ? at + 2 : at;
}

QString NameAt(const std::vector<Token>& tokens, std::size_t at)
{
    if (at >= tokens.size() || tokens[at].kind == TokenKind::Other)
        return {};
    return tokens[at].text;
}

} // namespace

StatementShape ShapeOf(const QString& statement)
{
    const std::vector<Token> tokens = Tokens(statement);
    StatementShape shape;
    // Collected before the early return below, so a statement that starts with no word still
    // reports its names.
    for (const Token& token : tokens)
        if (token.kind != TokenKind::Other)
            shape.names.append(token.text);
    if (tokens.empty() || tokens[0].kind != TokenKind::Word)
        return shape;
    shape.verb = tokens[0].text.toUpper();
    // The plan of a SELECT reads what the SELECT reads and changes nothing.
    if (shape.verb == u"EXPLAIN" && IsWord(tokens, 1, "QUERY") && IsWord(tokens, 2, "PLAN")
        && IsWord(tokens, 3, "SELECT"))
        shape.verb = QStringLiteral("SELECT");
    if (shape.verb == u"INSERT") {
        // In INSERT OR REPLACE INTO ost the clause takes tokens 1 and 2, so INTO is token 3 and
        // the target token 4.
        const std::size_t into = SkipConflictClause(tokens, 1);
        if (IsWord(tokens, into, "INTO"))
            shape.target = NameAt(tokens, into + 1);
    } else if (shape.verb == u"UPDATE") {
        shape.target = NameAt(tokens, SkipConflictClause(tokens, 1));
    } else if (shape.verb == u"DELETE") {
        if (IsWord(tokens, 1, "FROM"))
            shape.target = NameAt(tokens, 2);
    }
    return shape;
}

} // namespace tallomir::dbase
