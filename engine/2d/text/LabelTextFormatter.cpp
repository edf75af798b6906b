/*
 * Turns a label's string into letter positions, wraps it and aligns its lines. createStringSprites
 * places the letters, multilineText reads those positions to decide where newlines go and rewrites
 * the string, and alignText shifts finished lines sideways. They share _lettersInfo, which must
 * run index for index with _currentUTF16String, newlines included, and _limitShowCount, which
 * bounds the letters read. After wrapping, the positions still describe the old string, so
 * placement has to run again before alignment.
 */
#include "2d/text/LabelTextFormatter.h"

#include "2d/text/FontAtlas.h"
#include "2d/text/Label.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <vector>

namespace cc {

// Walks a pen over the string from the top line down, with y growing upwards. An empty string
// returns false, but only after the shown count is reset to 0, so no letters of an earlier text
// stay counted.
bool LabelTextFormatter::createStringSprites(Label* theLabel)
{
    theLabel->_limitShowCount = 0;
    const int stringLen = theLabel->getStringLength();
    if (stringLen < 1)
        return false;

    // Pen, line height, offsets, advances and kernings are in scaled units; positions and the
    // final size are divided by this factor when stored.
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const std::u16string& text = theLabel->_currentUTF16String;
    FontAtlas* atlas = theLabel->_fontAtlas;
    const float lineHeight = theLabel->_commonLineHeight;

    float totalHeight = lineHeight * float(theLabel->_currNumLines);
    const unsigned labelHeight = theLabel->_labelHeight;
    float penY;
    if (labelHeight > 0) {
        const float box = scale * float(labelHeight);
        // As many whole lines as fit; the count divides by the line height, so a zero line height fits none.
        if (totalHeight > box)
            totalHeight = lineHeight > 0 ? lineHeight * float(int(box / lineHeight)) : 0.0f;
        // With a line height of 20, five lines and a box of 70, only three lines fit and
        // totalHeight drops from 100 to 60. The pen then starts at 70 for top, (70 + 60) / 2 = 65
        // for centre and 60 for bottom.
        switch (theLabel->_vAlignment) {
        case TextVAlignment::TOP:
            penY = box;
            break;
        case TextVAlignment::CENTER:
            penY = (box + totalHeight) / 2;
            break;
        default:
            penY = totalHeight;
            break;
        }
    } else {
        penY = totalHeight;
    }
    float penX = 0;

    const bool clip = theLabel->_currentLabelType == Label::LabelType::TTF && theLabel->_clipEnabled;
    int clipTop = 0;
    int clipBottom = 0;
    int lineIndex = 0;
    bool lineStart = true;
    float longestLine = 0;

    // Declared outside the loop because the width correction after it needs the last letter looked
    // up.
    FontLetterDefinition letterDef;
    int offsetX = 0, offsetY = 0, advance = 0;
    const std::vector<int>& kernings = theLabel->_horizontalKernings;
    // An index beyond the kerning table counts as 0, so a label without kernings needs no special
    // case.
    auto kerningAt = [&kernings](int i) { return size_t(i) < kernings.size() ? kernings[size_t(i)] : 0; };

    for (int i = 0; i < stringLen; ++i) {
        const char16_t c = text[size_t(i)];
        if (atlas->getLetterDefinitionForChar(c, letterDef)) {
            offsetX = int(letterDef.offsetX);
            offsetY = int(letterDef.offsetY);
            advance = letterDef.xAdvance;
        } else {
            offsetX = offsetY = advance = -1;
        }

        if (c == u'\n') {
            // The newline gets an entry of its own so that letter indexes keep matching string
            // indexes.
            theLabel->recordPlaceholderInfo(i);
            penY -= lineHeight;
            // Stops when less than a whole line is left below the pen. With a line height of 20
            // and a start at 70, the pen goes to 50, 30 and then 10, so three lines are placed and
            // later characters get no position.
            if (penY < lineHeight)
                break;
            lineIndex++;
            lineStart = true;
            penX = 0;
            continue;
        }

        // clipTop becomes the smallest top offset on the first line. clipBottom restarts on every
        // line, so after the loop it belongs to the last line that had a letter with height.
        // Letters without height would distort both minimums and are left out.
        if (clip && letterDef.height > 0) {
            if (lineStart) {
                clipBottom = letterDef.clipBottom;
                if (lineIndex == 0)
                    clipTop = offsetY;
                lineStart = false;
            } else {
                clipBottom = std::min(clipBottom, letterDef.clipBottom);
            }
            if (lineIndex == 0)
                clipTop = std::min(clipTop, offsetY);
        }

        const Vec2 position((penX + float(offsetX) + float(kerningAt(i))) / scale,
                            (penY - float(offsetY)) / scale);
        if (theLabel->recordLetterInfo(position, letterDef, i)) {
            // Kerning moves this letter and the pen alike: from pen 30 with kerning -1 and advance
            // 18, the next pen is 47. The additional kerning is added only after the line is
            // measured, so it does not widen the line's end.
            const float next = penX + float(kerningAt(i) + advance);
            longestLine = std::max(longestLine, next);
            penX = next + theLabel->_additionalKerning;
        } else {
            log("WARNING: can't find letter definition in font file for letter: %c", char(c & 0xFF));
        }
    }

    float width = longestLine;
    const float lastWidth = letterDef.width * scale;
    // The last glyph can be wider than its advance and would stick out of the box. With a longest
    // line of 100, an advance of 10 and a glyph width of 14, the width becomes 104.
    if (float(advance) < lastWidth)
        width = longestLine - float(advance) + lastWidth;
    float height = labelHeight > 0 ? scale * float(labelHeight) : totalHeight;

    if (clip) {
        // The trimmed height is rounded down to whole unscaled units: with clips of 5 and 4 and a
        // scale of 2, 4.5 becomes 4 and 8 is taken off. The letters then move down by the bottom
        // part.
        height -= scale * float(int(float(clipTop + clipBottom) / scale));
        for (auto& letter : theLabel->_lettersInfo)
            letter.position.y -= float(clipBottom) / scale;
    }
    theLabel->setContentSize(Size(width / scale, height / scale));
    return true;
}

// Wraps greedily. Finished text collects in multiline and the current word in word, so a word that
// overflows can still be moved to the next line. The x positions come from the layout before
// wrapping, so widths are measured relative to where the current line began.
bool LabelTextFormatter::multilineText(Label* theLabel)
{
    const int limit = theLabel->_limitShowCount;
    const float scale = theLabel->getScaleX();
    const float lineWidth = float(theLabel->_maxLineWidth);
    const bool breakLineWithoutSpace = theLabel->_lineBreakWithoutSpaces;
    const std::u16string text = theLabel->_currentUTF16String;
    const auto& letters = theLabel->_lettersInfo;

    std::vector<char16_t> multiline;
    multiline.reserve(size_t(limit));
    std::vector<char16_t> word;
    word.reserve(25);

    float startOfWord = -1;
    float startOfLine = -1;
    // These two flags tell whether the matching start position is already fixed; while one is
    // false, the next valid letter sets that position.
    bool isStartOfWord = false;
    bool isStartOfLine = false;
    int skip = 0;

    for (int j = 0; skip + j < limit; ++j) {
        int k = 0;
        // Passes over a run of letters without a valid definition. Newlines in it end the word and
        // the line; other such characters do not reach the result.
        while (!letters[size_t(skip + j + k)].def.validDefinition) {
            if (text[size_t(skip + j + k)] == u'\n') {
                StringUtils::trimUTF16Vector(word);
                word.push_back(u'\n');
                multiline.insert(multiline.end(), word.begin(), word.end());
                word.clear();
                isStartOfWord = false;
                isStartOfLine = false;
                startOfWord = -1;
                startOfLine = -1;
            }
            ++k;
            // Checked before the loop condition reads the next entry, which could lie beyond the
            // last letter.
            if (skip + j + k >= limit)
                break;
        }
        skip += k;
        if (skip + j >= limit)
            break;

        const char16_t character = text[size_t(skip + j)];
        const Label::LetterInfo& info = letters[size_t(skip + j)];

        if (!isStartOfWord)
            startOfWord = scale * info.position.x;
        if (!isStartOfLine)
            startOfLine = startOfWord;

        // A space closes the word and goes with it into the finished text; the line start stays
        // where it was.
        if (StringUtils::isUnicodeSpace(character)) {
            word.push_back(character);
            multiline.insert(multiline.end(), word.begin(), word.end());
            word.clear();
            isStartOfWord = false;
            isStartOfLine = true;
            startOfWord = -1;
            continue;
        }

        // Text that follows a CJK character starts a new word, so a wrap may fall between the two
        // without a space.
        if (!StringUtils::isCJKUnicode(character) && !word.empty() && StringUtils::isCJKUnicode(word.back())) {
            multiline.insert(multiline.end(), word.begin(), word.end());
            word.clear();
            word.push_back(character);
            isStartOfWord = false;
            isStartOfLine = true;
            startOfWord = -1;
            continue;
        }

        // With a line start of 0 and a line width of 100, a letter at 95 that is 8 wide ends at
        // 103 and overflows.
        const float right = scale * (info.position.x + info.contentSize.width);
        if (right - startOfLine <= lineWidth) {
            word.push_back(character);
            isStartOfWord = true;
            isStartOfLine = true;
            continue;
        }

        // Breaks inside the word: the newline goes in before this character, and stepping j back
        // makes the loop handle it again on the new line. If the buffer is empty, the character is
        // emitted first, since retrying it would never end.
        if (breakLineWithoutSpace || StringUtils::isCJKUnicode(character)) {
            StringUtils::trimUTF16Vector(word);
            if (word.empty())
                word.push_back(character);
            else
                --j;
            word.push_back(u'\n');
            multiline.insert(multiline.end(), word.begin(), word.end());
            word.clear();
            isStartOfWord = false;
            isStartOfLine = false;
            startOfWord = -1;
            startOfLine = -1;
            continue;
        }

        word.push_back(character);
        // Moves the whole word down: trailing spaces are trimmed and a newline is put before the
        // word, so "aaa bbb" becomes "aaa", newline, "bbb". If only spaces came before, they are
        // dropped and no newline is added, which avoids a blank first line.
        if (StringUtils::getIndexOfLastNotChar16(multiline, u' ') < 0)
            multiline.clear();
        else
            StringUtils::trimUTF16Vector(multiline);
        if (!multiline.empty())
            multiline.push_back(u'\n');
        // The word start is kept while the line start is reopened, so the next letter measures the
        // new line from the beginning of the moved word.
        isStartOfWord = true;
        isStartOfLine = false;
        startOfLine = -1;
    }
    // The last word has no space after it to flush it.
    multiline.insert(multiline.end(), word.begin(), word.end());

    theLabel->_currentUTF16String.assign(multiline.begin(), multiline.end());
    // Line count and kernings depend on the string and are recomputed for the wrapped one.
    theLabel->computeStringNumLines();
    theLabel->computeHorizontalKernings(theLabel->_currentUTF16String);
    return true;
}

bool LabelTextFormatter::alignText(Label* theLabel)
{
    Size size = theLabel->Node::getContentSize();
    // A fixed label width larger than the text widens the content first, so the lines are aligned
    // within that width.
    if (float(theLabel->_labelWidth) > size.width) {
        size.width = float(theLabel->_labelWidth);
        theLabel->setContentSize(size);
    }
    const float contentWidth = size.width;
    const std::u16string& text = theLabel->_currentUTF16String;
    auto& letters = theLabel->_lettersInfo;
    const int limit = theLabel->_limitShowCount;

    int lineNumber = 0;
    int i = 0;
    std::u16string line;
    // Runs one step past the limit so that the zero read beyond the string's end closes the last
    // line.
    for (int pos = 0; pos <= limit; ++pos) {
        const char16_t c = size_t(pos) < text.size() ? text[size_t(pos)] : u'\0';
        if (c != 0 && c != u'\n') {
            line.push_back(c);
            continue;
        }
        if (line.empty()) {
            lineNumber++;
            continue;
        }
        const int len = int(line.size());
        // i counts the characters of finished lines without their newlines, and lineNumber adds
        // those newlines back. In "ab", newline, "cd", the second line has i = 2, len = 2 and
        // lineNumber = 1, so its last letter is at index 4.
        const int last = i + len - 1 + lineNumber;
        if (last >= 0 && size_t(last) < letters.size() && letters[size_t(last)].def.validDefinition) {
            const Label::LetterInfo& lastInfo = letters[size_t(last)];
            const float right = lastInfo.position.x + lastInfo.contentSize.width;
            float shift = 0;
            // The right edge of the last letter stands for the line's width. With a content width
            // of 200 and a right edge of 120, centring shifts the line by 40 and right alignment
            // by 80.
            switch (theLabel->_hAlignment) {
            case TextHAlignment::CENTER:
                shift = contentWidth / 2 - right / 2;
                break;
            case TextHAlignment::RIGHT:
                shift = contentWidth - right;
                break;
            default:
                break;
            }
            if (shift != 0) {
                for (int index = i + lineNumber; index <= last && size_t(index) < letters.size(); ++index)
                    letters[size_t(index)].position.x += shift;
            }
        }
        i += len;
        lineNumber++;
        line.clear();
    }
    return true;
}

} // namespace cc
