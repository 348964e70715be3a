/*
 * Turns C++ source text into a list of its Cyrillic string literals, each paired with the name it
 * is handed to. A small lexer first flattens the contents into tokens, dropping comments and
 * preprocessor directives. One forward pass over those tokens then keeps a stack of the open
 * brackets, each with the name that opened it, and reads a literal's context from that stack.
 * Where the stack holds no name, a backward walk over the same tokens looks for an assignment. The
 * directory variant feeds each file through the same path and joins the results.
 */
#include "app/support/SourceTexts.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace tallomir::testing {

namespace {

// A lexical unit with just enough detail for finding contexts. Punct holds a single character, so
// "==" arrives as two tokens and "::" as two; the backward walk in StatementContext depends on
// that.
struct Token {
    enum Kind { Ident, String, Char, Number, Punct } kind;
    QString text;   // a string's decoded contents
    // The line the token starts on, counted from 1, even when a literal runs over several lines.
    int line;
};

bool IdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Tests for the range U+0400 to U+04FF; one such character anywhere in the text is enough.
bool HasCyrillic(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// Good for one pass: tokens() moves i_ to the end of the text, so a second call on the same object
// would return nothing.
class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    std::vector<Token> tokens()
    {
        std::vector<Token> out;
        bool lineStart = true;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == u'\n') {
                ++line_;
                ++i_;
                lineStart = true;
                continue;
            }
            if (c.isSpace()) {
                ++i_;
                continue;
            }
            // A "#" counts as a directive only when nothing but white space precedes it on its
            // line. Skipping the directive whole keeps the quoted name of an #include from
            // becoming a String token.
            if (c == u'#' && lineStart) {
                skipDirective();
                continue;
            }
            lineStart = false;
            if (c == u'/' && peek(1) == u'/') {
                while (i_ < s_.size() && s_[i_] != u'\n')
                    ++i_;
                continue;
            }
            if (c == u'/' && peek(1) == u'*') {
                i_ += 2;
                // Newlines inside the comment are counted here because the main loop doesn't see
                // them; without this, later tokens would report lines too small.
                while (i_ < s_.size() && !(s_[i_] == u'*' && peek(1) == u'/')) {
                    if (s_[i_] == u'\n')
                        ++line_;
                    ++i_;
                }
                i_ += 2;
                continue;
            }
            // Taken before the literal is read, since string() and rawString() advance line_
            // themselves.
            const int line = line_;
            if (IdentStart(c)) {
                const qsizetype start = i_;
                while (i_ < s_.size() && IdentPart(s_[i_]))
                    ++i_;
                const QString word = s_.mid(start, i_ - start);
                // An encoding prefix is first read as an ordinary word. It is one only if the
                // quote follows directly: u"x" gives one String token, while a variable u stays an
                // Ident.
                const bool prefix = word == u"u" || word == u"U" || word == u"L" || word == u"u8";
                const bool rawPrefix = word == u"R" || word == u"uR" || word == u"UR" || word == u"LR" || word == u"u8R";
                if ((prefix || rawPrefix) && peek(0) == u'"') {
                    out.push_back({Token::String, rawPrefix ? rawString() : string(u'"'), line});
                    continue;
                }
                if (prefix && peek(0) == u'\'') {
                    out.push_back({Token::Char, string(u'\''), line});
                    continue;
                }
                out.push_back({Token::Ident, word, line});
                continue;
            }
            if (c.isDigit()) {
                const qsizetype start = i_;
                // The apostrophe is accepted only before a digit, so 1'000 stays one number
                // instead of opening a character literal at the separator.
                while (i_ < s_.size() && (IdentPart(s_[i_]) || s_[i_] == u'.' || (s_[i_] == u'\'' && peek(1).isDigit())))
                    ++i_;
                out.push_back({Token::Number, s_.mid(start, i_ - start), line});
                continue;
            }
            if (c == u'"') {
                out.push_back({Token::String, string(u'"'), line});
                continue;
            }
            if (c == u'\'') {
                out.push_back({Token::Char, string(u'\''), line});
                continue;
            }
            out.push_back({Token::Punct, QString(c), line});
            ++i_;
        }
        return out;
    }

private:
    // Past the end this gives a null QChar, which matches none of the characters compared with, so
    // callers need no bounds check of their own.
    QChar peek(qsizetype ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : QChar(); }

    // Stops on the newline without consuming it, so that the main loop counts it and sets
    // lineStart again. A backslash before a newline carries the directive on to the next line.
    void skipDirective()
    {
        while (i_ < s_.size() && s_[i_] != u'\n') {
            if (s_[i_] == u'\\' && peek(1) == u'\n') {
                ++line_;
                ++i_;
            }
            ++i_;
        }
    }

    // From the opening quote to past the closing one, escapes decoded.
    QString string(QChar quote)
    {
        QString text;
        ++i_;
        while (i_ < s_.size() && s_[i_] != quote) {
            QChar c = s_[i_++];
            if (c == u'\\' && i_ < s_.size()) {
                const QChar e = s_[i_++];
                switch (e.unicode()) {
                case 'n': c = u'\n'; break;
                case 't': c = u'\t'; break;
                case 'r': c = u'\r'; break;
                case '0': c = QChar(0); break;
                default: c = e; break;   // \" \' \\ and the rest as they stand
                }
            }
            if (c == u'\n')
                ++line_;
            text += c;
        }
        ++i_;
        return text;
    }

    // Takes the delimiter from between the quote and the "(" and searches for its closing form:
    // for R"ab(text)ab" the end is )ab" and the result is text. Backslashes stay as written.
    QString rawString()
    {
        ++i_;   // the quote
        const qsizetype open = s_.indexOf(u'(', i_);
        const QString end = u')' + s_.mid(i_, open - i_) + u'"';
        const qsizetype close = s_.indexOf(end, open);
        const QString text = s_.mid(open + 1, close - open - 1);
        line_ += int(text.count(u'\n'));
        i_ = close + end.size();
        return text;
    }

    // A reference, so the source text must outlive the lexer; the tokens hold their own strings
    // and may outlive both.
    const QString& s_;
    qsizetype i_ = 0;
    int line_ = 1;
};

// Calls that only make a QString of their argument.
bool Wrapper(const QString& name)
{
    static const QStringList names{"QStringLiteral", "QString", "QLatin1String", "QStringView", "fromUtf8",
                                   "fromLatin1", "u16string", "QChar"};
    return names.contains(name);
}

// An open bracket and the name in front of it; an empty name marks a plain parenthesis, a "[" or a
// block.
struct Frame {
    QChar open;
    QString name;
};

// The name a "{" opens: the variable an initializer is assigned to, the type or variable
// before it, the enclosing initializer's for a nested one; "" for a block.
QString BraceName(const std::vector<Token>& tokens, std::size_t at, const std::vector<Frame>& stack)
{
    if (at == 0)
        return {};
    const Token& before = tokens[at - 1];
    if (before.kind == Token::Punct && before.text == u"=") {
        // Starts left of the "=" and takes the nearest identifier, passing over punctuation:
        // `names[] = {` gives names.
        for (std::size_t k = at - 1; k-- > 0;)
            if (tokens[k].kind == Token::Ident)
                return tokens[k].text;
        return {};
    }
    if (before.kind == Token::Ident) {
        static const QStringList blocks{"namespace", "const", "noexcept", "override", "final", "else", "do", "try", "mutable"};
        if (blocks.contains(before.text) || (at >= 2 && tokens[at - 2].text == u"namespace"))
            return {};
        return before.text;
    }
    // An initializer inside another or handed to a call takes that one's name.
    if (before.kind == Token::Punct && (before.text == u"{" || before.text == u"," || before.text == u"(") && !stack.empty())
        return stack.back().name;
    return {};
}

// At the top of a statement: the variable or member the text is assigned to, "" when
// it is returned or thrown or stands alone.
QString StatementContext(const std::vector<Token>& tokens, std::size_t at)
{
    // Counts brackets closed between here and the text; anything inside such a pair belongs to
    // another expression and is ignored until its opening bracket is reached.
    int depth = 0;
    for (std::size_t k = at; k-- > 0;) {
        const Token& t = tokens[k];
        if (t.kind == Token::Punct) {
            if (t.text == u")" || t.text == u"]" || t.text == u"}")
                ++depth;
            else if (t.text == u"(" || t.text == u"[" || t.text == u"{") {
                // Unclosed: the wrappers and parentheses around the text, or the block.
                if (depth == 0) {
                    if (t.text == u"{")
                        return {};
                    continue;
                }
                --depth;
            } else if (depth == 0 && t.text == u";")
                return {};
            else if (depth == 0 && t.text == u"=" && k > 0) {
                const Token& left = tokens[k - 1];
                // Tells comparisons from assignments by the character before the "=". In `text +=
                // "..."` that is "+", which isn't in the set, so it counts as an assignment and
                // gives text.
                if (left.kind == Token::Punct && QStringLiteral("=!<>").contains(left.text)) {
                    if (left.text == u"=")
                        --k;   // both signs of "=="
                    continue;   // a comparison
                }
                for (std::size_t j = k; j-- > 0;)
                    if (tokens[j].kind == Token::Ident)
                        return tokens[j].text;
                return {};
            }
        } else if (depth == 0 && t.kind == Token::Ident && (t.text == u"return" || t.text == u"throw")) {
            return {};
        }
    }
    return {};
}

} // namespace

// `file` is only copied into the results as a label; nothing is opened here.
std::vector<SourceText> SourceTextsOf(const QString& file, const QString& contents)
{
    const std::vector<Token> tokens = Lexer(contents).tokens();
    std::vector<SourceText> texts;
    std::vector<Frame> stack;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind == Token::Punct) {
            if (t.text == u"(") {
                QString name = k > 0 && tokens[k - 1].kind == Token::Ident ? tokens[k - 1].text : QString();
                // Conditions of while and switch are reported under the same name as those of if.
                if (name == u"while" || name == u"switch")
                    name = QStringLiteral("if");
                stack.push_back({u'(', name});
            } else if (t.text == u"{") {
                stack.push_back({u'{', BraceName(tokens, k, stack)});
            } else if (t.text == u"[") {
                stack.push_back({u'[', {}});
            } else if ((t.text == u")" || t.text == u"}" || t.text == u"]") && !stack.empty()) {
                stack.pop_back();
            }
            continue;
        }
        if (t.kind != Token::String)
            continue;
        SourceText text{file, t.line, t.text, {}};
        // Moves k past the joined pieces so that none is reported twice. The Cyrillic test comes
        // after joining, so a purely Latin piece next to a Russian one stays in the text.
        while (k + 1 < tokens.size() && tokens[k + 1].kind == Token::String)
            text.text += tokens[++k].text;
        if (!HasCyrillic(text.text))
            continue;
        std::size_t frame = stack.size();
        // Looks outward through wrappers and nameless parentheses without popping them, as they
        // are still open. For `f(QStringLiteral("..."))` the stack is f, QStringLiteral; frame
        // goes from 2 to 1 and the context is f.
        while (frame > 0 && stack[frame - 1].open == u'(' && (Wrapper(stack[frame - 1].name) || stack[frame - 1].name.isEmpty()))
            --frame;
        if (frame == 0 || (stack[frame - 1].open == u'{' && stack[frame - 1].name.isEmpty())) {
            // k stands on the last joined piece, so step back to the first before searching what
            // precedes the literal.
            std::size_t start = k;
            while (start > 0 && tokens[start - 1].kind == Token::String)
                --start;
            text.context = StatementContext(tokens, start);
        } else {
            text.context = stack[frame - 1].name;
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<SourceText> SourceTextsBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order, so sorting the full paths keeps the result the same from run
    // to run.
    files.sort();
    std::vector<SourceText> texts;
    for (const QString& path : files) {
        QFile file(path);
        // A file that can't be opened is passed over silently and adds no texts.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Drops the root and its separator whether or not `root` ends in a slash: with "src" or
        // "src/", "src/a/b.cpp" becomes "a/b.cpp".
        const QString relative = path.mid(root.size() + (root.endsWith(u'/') ? 0 : 1));
        for (SourceText& text : SourceTextsOf(relative, QString::fromUtf8(file.readAll())))
            texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace tallomir::testing
