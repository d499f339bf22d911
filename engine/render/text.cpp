// Text layout and drawing with SDL_ttf: rich-text spans, words measured per font,
// greedy wrapping, best fit by halving the size range, and straight-alpha compositing of
// the shaped runs into one picture.
#include "engine/render/text.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite.h"
#include "engine/render/texture_impl.h"

namespace Engine {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFallbacks[] = {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"};
constexpr std::size_t kCacheLimit = 512;

// A stretch of text in one style. With rich text on, its tags are already removed.
struct Span {
    std::string text;
    bool bold;
    Color color;
};

// One word, one stretch of spaces or one newline. The text, span, font and direction are fixed by
// Tokenize; only the width changes, each time Arrange measures at another size.
struct Token {
    std::string text;
    int span;
    // 0 is the regular font, 1 the bold one, and 2 upwards are the fallbacks that exist on disk.
    int font;  // index into the layout's font paths
    bool space, newline, rtl;
    int width = 0;
};

// The tokens from first up to, but not including, first + count. Once trimmed, neither count nor
// width includes trailing spaces.
struct Line {
    int first = 0, count = 0, width = 0;
};

struct State {
    // Different requests may share a hash, so the full request is stored beside its result and
    // compared on lookup.
    std::unordered_multimap<std::size_t, std::pair<TextRequest, TextResult>> cache;
    // Open fonts by path and size, owned here until Clear closes them. A null entry records a font
    // that could not be opened.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
};

State& GetState() {
    static State s;
    return s;
}

// Opens a font once per path and size. A failure is remembered as null, so the disk is not tried
// again for that pair until Clear.
TTF_Font* Font(const std::string& path, int size) {
    auto& fonts = GetState().fonts;
    auto key = std::make_pair(path, size);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* f = RenderInternal::EnsureSdl() ? TTF_OpenFont(path.c_str(), size) : nullptr;
    if (!f)
        RenderInternal::WarnOnce("font:" + path, "Text: cannot open font " + path + ": " + TTF_GetError());
    fonts.emplace(key, f);
    return f;
}

// Decodes one UTF-8 character at i and moves i past it. The lead byte gives the length: for D0 9F
// it is 2, D0 & 1F leaves 10 hex, and adding the six bits of 9F gives 41F, the Cyrillic capital
// Pe. A sequence cut off by the end leaves i beyond the size, which the first check then reads as
// the end.
bool NextCodepoint(std::string_view s, std::size_t& i, char32_t& cp) {
    if (i >= s.size()) return false;
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    cp = n == 1 ? b : b & (0x7f >> n);
    for (int k = 1; k < n && i + k < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    i += static_cast<std::size_t>(n);
    return true;
}

bool IsRtl(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The first character of a known script decides, so digits and punctuation in front are passed
// over: "3м" gives "Cyrl". A text with none of these gives the code for common characters.
const char* ScriptOf(std::string_view s) {
    std::size_t i = 0;
    char32_t c;
    while (NextCodepoint(s, i, c)) {
        // Hebrew must be tested before IsRtl, whose first range covers it as well.
        if (c >= 0x0590 && c <= 0x05FF) return "Hebr";
        if (IsRtl(c)) return "Arab";
        if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
        if (c >= 0x0370 && c <= 0x03FF) return "Grek";
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return "Latn";
    }
    return "Zyyy";
}

// The settings stay on the font, which is shared by every token and layout with the same path and
// size. Call this before each measuring or drawing, or the text takes on the outline, direction or
// script of the one before.
void Prepare(TTF_Font* f, const Token& t, int outline) {
    TTF_SetFontOutline(f, outline);
    TTF_SetFontDirection(f, t.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(f, ScriptOf(t.text));
}

// Splits rich text into styled spans; tags that are not understood stay as text.
std::vector<Span> ParseSpans(const TextRequest& r) {
    std::vector<Span> spans;
    if (!r.richText) return {{r.text, r.bold, r.color}};
    // Bold and colour have separate stacks, so their tags may overlap without nesting properly.
    // The bottom entry is the request's own style; closing tags pop only above it, which keeps
    // back() valid.
    std::vector<bool> bolds{r.bold};
    std::vector<Color> colours{r.color};
    std::string current;
    // Must run before a stack changes, so that the text gathered so far keeps the style it was
    // written in.
    auto flush = [&] {
        if (!current.empty()) spans.push_back({current, bolds.back(), colours.back()});
        current.clear();
    };
    for (std::size_t i = 0; i < r.text.size();) {
        if (r.text[i] == '<') {
            std::size_t close = r.text.find('>', i);
            if (close != std::string::npos) {
                std::string_view tag(r.text.data() + i + 1, close - i - 1);
                Color c;
                bool handled = true;
                if (tag == "b") {
                    flush();
                    bolds.push_back(true);
                } else if (tag == "/b" && bolds.size() > 1) {
                    flush();
                    bolds.pop_back();
                } else if (tag.starts_with("color=") && ParseColor(tag.substr(6), c)) {
                    flush();
                    colours.push_back(c);
                } else if (tag == "/color" && colours.size() > 1) {
                    flush();
                    colours.pop_back();
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For a tag that is not handled only the "<" is taken here, and scanning goes on right
        // behind it. In "a < b <b>c" the first try reads " b <b" and fails, yet the real tag is
        // still found later.
        current += r.text[i++];
    }
    flush();
    return spans;
}

// The constructor cuts the text into tokens once; Arrange can then be called for size after size.
// Fits and Draw use the result of the latest Arrange, so one must have succeeded before them. The
// request is held by reference and has to outlive the layout.
class Layout {
public:
    explicit Layout(const TextRequest& r) : request_(r), spans_(ParseSpans(r)) {
        std::string primary = r.font.empty() ? kRegular : r.font;
        // There are always two entries ahead of the fallbacks, because font indices 0 and 1 mean
        // regular and bold. A font given by the request fills both.
        paths_ = {primary, r.font.empty() ? kBold : primary};
        for (const char* f : kFallbacks)
            if (std::filesystem::exists(f)) paths_.emplace_back(f);
        for (std::size_t s = 0; s < spans_.size(); ++s) Tokenize(static_cast<int>(s));
        // One right-to-left token is enough to lay out every line of the text from the right.
        for (const Token& t : tokens_) rtlParagraph_ = rtlParagraph_ || t.rtl;
    }

    // Measures and wraps at `size`; false when a font is missing.
    bool Arrange(int size) {
        // Set before the loop, since FontFor opens fonts at size_.
        size_ = size;
        lines_.clear();
        for (Token& t : tokens_) {
            TTF_Font* f = FontFor(t);
            if (!f) return false;
            Prepare(f, t, 0);
            int w = 0, h = 0;
            if (!t.newline) TTF_SizeUTF8(f, t.text.c_str(), &w, &h);
            t.width = w;
        }
        TTF_Font* base = Font(paths_[0], size);
        if (!base) return false;
        lineSkip_ = TTF_FontLineSkip(base);
        // Without wrapping or a box width the limit is a number no line reaches.
        const int limit =
            request_.wrap && request_.boxSize.x > 0 ? static_cast<int>(request_.boxSize.x) : 1 << 30;
        Line line;
        for (int i = 0; i < static_cast<int>(tokens_.size()); ++i) {
            const Token& t = tokens_[i];
            if (t.newline) {
                lines_.push_back(line);
                // The next line starts behind the newline, so "a\n" counts as two lines, the last
                // one empty.
                line = {i + 1, 0, 0};
                continue;
            }
            // Take a limit of 80 and widths of 35, 6, 36, 6 and 50 for "one two three" with its
            // spaces. The second space brings the line to 83 without a break; "three" then starts
            // a new line, and Trim takes the first back to 77. A word wider than the limit stays
            // alone on its line, because an empty line is never broken.
            if (line.count > 0 && !t.space && line.width + t.width > limit) {
                Trim(line);
                lines_.push_back(line);
                line = {i, 0, 0};
            }
            // Spaces at the start of a line are skipped by moving its first token on, so they
            // neither indent it nor count in its width.
            if (line.count == 0 && t.space) {
                line.first = i + 1;
                continue;
            }
            line.width += t.width;
            ++line.count;
        }
        Trim(line);
        lines_.push_back(line);
        width_ = 0;
        for (const Line& l : lines_) width_ = std::max(width_, l.width);
        return true;
    }

    // The outline takes room on both sides: two lines with a skip of 30 and an outline of 3 need a
    // height of 66.
    bool Fits() const {
        const Vector2 box = request_.boxSize;
        int pad = Pad();
        return (box.x <= 0 || width_ + 2 * pad <= box.x) && (box.y <= 0 || Height() + 2 * pad <= box.y);
    }

    TextResult Draw() {
        TextResult out;
        out.fontSize = static_cast<float>(size_);
        out.lineCount = static_cast<int>(lines_.size());
        int pad = Pad();
        int w = width_ + 2 * pad, h = Height() + 2 * pad;
        // With nothing to draw, the result still carries the font size and line count, but no
        // texture and no size.
        if (width_ <= 0) return out;
        SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (!canvas) return out;
        SDL_FillRect(canvas, nullptr, 0);
        const TextAnchor a = request_.alignment;
        // The anchors are declared row by row, three to a row: MiddleCenter is 4, which gives
        // column 1 and row 1.
        const int column = static_cast<int>(a) % 3;  // 0 left, 1 centre, 2 right
        for (std::size_t li = 0; li < lines_.size(); ++li) {
            const Line& line = lines_[li];
            int x = column == 0 ? 0 : column == 1 ? (width_ - line.width) / 2 : width_ - line.width;
            int y = static_cast<int>(li) * lineSkip_;
            // Runs of one style and direction are shaped as one string.
            for (int i = line.first; i < line.first + line.count;) {
                int j = i + 1;
                while (j < line.first + line.count && SameRun(tokens_[i], tokens_[j])) ++j;
                std::string run;
                int runWidth = 0;
                for (int k = i; k < j; ++k) {
                    run += tokens_[k].text;
                    runWidth += tokens_[k].width;
                }
                int runX =
                    rtlParagraph_ ? x + line.width - (RunStart(line, i) + runWidth) : x + RunStart(line, i);
                DrawRun(canvas, tokens_[i], run, runX + pad, y + pad);
                i = j;
            }
        }
        out.texture = RenderInternal::AdoptSurface(canvas, "text");
        out.size = {static_cast<float>(w), static_cast<float>(h)};
        const Vector2 box = request_.boxSize;
        // The offset turns negative when the picture is wider than the box and not aligned left.
        if (box.x > 0) out.offset.x = column == 0 ? 0 : column == 1 ? (box.x - w) / 2 : box.x - w;
        const int row = static_cast<int>(a) / 3;  // 0 upper, 1 middle, 2 lower
        // With a box 200 high and a picture of 24, the upper row gives 176, the middle 88 and the
        // lower 0.
        if (box.y > 0) out.offset.y = row == 0 ? box.y - h : row == 1 ? (box.y - h) / 2 : 0;
        out.offset = {std::round(out.offset.x), std::round(out.offset.y)};
        return out;
    }

private:
    int Pad() const { return static_cast<int>(std::ceil(request_.outlineWidth)); }
    int Height() const { return static_cast<int>(lines_.size()) * lineSkip_; }

    void Trim(Line& line) const {
        while (line.count > 0 && tokens_[line.first + line.count - 1].space) {
            line.width -= tokens_[line.first + line.count - 1].width;
            --line.count;
        }
    }

    int RunStart(const Line& line, int token) const {
        int x = 0;
        for (int k = line.first; k < token; ++k) x += tokens_[k].width;
        return x;
    }

    bool SameRun(const Token& a, const Token& b) const {
        // A space joins the run before it whatever its direction. It keeps its span's own font,
        // though, so a run in a fallback font ends at the space.
        return a.span == b.span && a.font == b.font && (a.rtl == b.rtl || b.space);
    }

    TTF_Font* FontFor(const Token& t) { return Font(paths_[static_cast<std::size_t>(t.font)], size_); }

    void Tokenize(int span) {
        const Span& s = spans_[static_cast<std::size_t>(span)];
        std::size_t i = 0;
        while (i < s.text.size()) {
            char ch = s.text[i];
            if (ch == '\n') {
                tokens_.push_back({"\n", span, 0, false, true, false});
                ++i;
                continue;
            }
            bool space = ch == ' ';
            std::size_t j = i;
            while (j < s.text.size() && s.text[j] != '\n' && (s.text[j] == ' ') == space) ++j;
            Token t{s.text.substr(i, j - i), span, s.bold ? 1 : 0, space, false, false};
            std::size_t k = 0;
            char32_t c;
            while (NextCodepoint(t.text, k, c)) t.rtl = t.rtl || IsRtl(c);
            if (!space) t.font = ChooseFont(t.text, t.font);
            // A space has no direction itself and takes that of the token before it, even one from
            // an earlier span.
            if (space && !tokens_.empty()) t.rtl = tokens_.back().rtl;
            tokens_.push_back(std::move(t));
            i = j;
        }
    }

    // The preferred font when it has every glyph, else the first fallback that has.
    int ChooseFont(const std::string& text, int preferred) {
        // Tries the preferred font and then goes on from index 2, so regular and bold never stand
        // in for each other. The preferred index must be 0 or 1: with 2, the step would lead back
        // to 2 each time.
        for (int f = preferred; f < static_cast<int>(paths_.size()); f = f == preferred ? 2 : f + 1) {
            // Only the set of glyphs matters here, so one fixed size serves for text of every
            // size.
            TTF_Font* font = Font(paths_[static_cast<std::size_t>(f)], 16);
            if (!font) continue;
            bool all = true;
            std::size_t k = 0;
            char32_t c;
            while (all && NextCodepoint(text, k, c)) all = TTF_GlyphIsProvided32(font, c) != 0;
            if (all) return f;
        }
        RenderInternal::WarnOnce(
            "glyphs:" + text.substr(0, 8),
            "Text: no installed font has every glyph of '" + text + "'; missing ones show as boxes");
        return preferred;
    }

    void DrawRun(SDL_Surface* canvas, const Token& first, const std::string& run, int x, int y) {
        TTF_Font* f = FontFor(first);
        const Span& span = spans_[static_cast<std::size_t>(first.span)];
        int outline = Pad();
        // The outline goes down first so that the fill covers its inner part. Its surface is
        // larger by the outline on each side, hence the shift: with a pad of 3 the first glyph
        // sits at 3 and its outline at 0.
        if (outline > 0) {
            Prepare(f, first, outline);
            Composite(canvas, TTF_RenderUTF8_Blended(f, run.c_str(), Colour(request_.outlineColor)),
                      x - outline, y - outline, request_.outlineColor.a);
        }
        // Sets the outline back to 0, or the fill would come out as thick as the outline.
        Prepare(f, first, 0);
        Composite(canvas, TTF_RenderUTF8_Blended(f, run.c_str(), Colour(span.color)), x, y, span.color.a);
    }

    static SDL_Color Colour(Color c) {
        auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
        // Alpha is left at 255 because Composite applies the colour's own alpha; using it here as
        // well would count it twice.
        return {b(c.r), b(c.g), b(c.b), 255};
    }

    // Straight-alpha "over" of a glyph run onto the canvas (SDL's blit would darken edges).
    static void Composite(SDL_Surface* canvas, SDL_Surface* glyphs, int x, int y, float alpha) {
        // Takes ownership of the glyph surface and frees it. Null, as SDL_ttf returns on failure,
        // draws nothing.
        if (!glyphs) return;
        // In this format the bytes lie in the order red, green, blue, alpha on every platform,
        // which the indexing below relies on.
        SDL_Surface* src = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(glyphs);
        if (!src) return;
        for (int sy = 0; sy < src->h; ++sy) {
            int dy = y + sy;
            if (dy < 0 || dy >= canvas->h) continue;
            const auto* srow = static_cast<const Uint8*>(src->pixels) + sy * src->pitch;
            auto* drow = static_cast<Uint8*>(canvas->pixels) + dy * canvas->pitch;
            for (int sx = 0; sx < src->w; ++sx) {
                int dx = x + sx;
                if (dx < 0 || dx >= canvas->w) continue;
                const Uint8* s = srow + sx * 4;
                Uint8* d = drow + dx * 4;
                // On an empty canvas da is 0, so a soft edge keeps the full text colour and only
                // its alpha is low. Half-covered white over opaque blue gives alpha 1 and a red of
                // 127.5, stored as 128.
                float sa = s[3] / 255.f * alpha, da = d[3] / 255.f;
                float oa = sa + da * (1 - sa);
                // Both pixels are fully transparent; going on would divide by zero.
                if (oa <= 0) continue;
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<Uint8>(std::lround((s[k] * sa + d[k] * da * (1 - sa)) / oa));
                d[3] = static_cast<Uint8>(std::lround(oa * 255));
            }
        }
        SDL_FreeSurface(src);
    }

    const TextRequest& request_;
    std::vector<Span> spans_;
    std::vector<std::string> paths_;
    std::vector<Token> tokens_;
    std::vector<Line> lines_;
    int size_ = 0, width_ = 0, lineSkip_ = 0;
    bool rtlParagraph_ = false;
};

// Only narrows the search, as Render compares whole requests. The font and outline colour are left
// out, so requests that differ just there share a hash and are told apart by ==.
std::size_t Hash(const TextRequest& r) {
    std::size_t h = std::hash<std::string>{}(r.text);
    auto mix = [&h](float v) { h ^= std::hash<float>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(r.fontSize);
    mix(r.boxSize.x);
    mix(r.boxSize.y);
    mix(static_cast<float>(r.alignment));
    // Different colours can give one sum, such as 9 for both {1, 0, 0, 1} and {0, 0.5, 0, 1}.
    mix(r.color.r + 2 * r.color.g + 4 * r.color.b + 8 * r.color.a);
    mix(static_cast<float>(r.bestFit * 1 + r.wrap * 2 + r.richText * 4 + r.bold * 8));
    mix(r.minSize);
    mix(r.maxSize);
    mix(r.outlineWidth);
    return h;
}

TextResult Make(const TextRequest& r) {
    Layout layout(r);
    int size = std::max(1, static_cast<int>(std::lround(r.fontSize)));
    // Best fit without a box has nothing to fit into, so fontSize is used.
    const bool fitting = r.bestFit && (r.boxSize.x > 0 || r.boxSize.y > 0);
    if (fitting) {
        int lo = std::max(1, static_cast<int>(std::lround(r.minSize)));
        int hi = std::max(lo, static_cast<int>(std::lround(r.maxSize)));
        // If no size fits, the smallest is drawn anyway and may stick out of the box.
        size = lo;
        // Halving takes it that whatever is smaller than a fitting size fits too.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (!layout.Arrange(mid)) return {};
            if (layout.Fits()) {
                size = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    // The last size tried may be one that did not fit, so the chosen size is arranged again before
    // drawing.
    if (!layout.Arrange(size)) return {};
    return layout.Draw();
}

}  // namespace

TextResult TextRenderer::Render(const TextRequest& request) {
    auto& cache = GetState().cache;
    std::size_t h = Hash(request);
    auto [begin, end] = cache.equal_range(h);
    for (auto it = begin; it != end; ++it)
        if (it->second.first == request) return it->second.second;
    // Emptying before the insert keeps the cache at 512 entries or fewer.
    if (cache.size() >= kCacheLimit) cache.clear();
    TextResult result = Make(request);
    // Results without a picture are stored as well, so a request that failed for want of a font
    // gives the same answer until its entry is dropped.
    cache.emplace(h, std::make_pair(request, result));
    return result;
}

int TextRenderer::CacheSize() {
    return static_cast<int>(GetState().cache.size());
}

void TextRenderer::Clear() {
    auto& s = GetState();
    s.cache.clear();
    for (auto& [key, font] : s.fonts)
        if (font) TTF_CloseFont(font);
    // This also forgets the fonts that failed to open, so they are tried again on next use.
    s.fonts.clear();
}

}  // namespace Engine
