// The input field: focus, validation, editing keys, and the caret and selection drawn as
// two images under the text component.
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/text.h"

namespace Engine {
namespace {

// The numbers match the ContentType enumerators. A new type needs a row here and a case in
// Accepts, which refuses every character for a type it does not list.
constexpr EnumValue kContentTypes[] = {{"Standard", 0},     {"IntegerNumber", 1}, {"DecimalNumber", 2},
                                       {"Alphanumeric", 3}, {"Password", 4},      {"Pin", 5}};

// Bytes after the first in a multi-byte UTF-8 character have 10 as their top two bits: 0xA9 & 0xC0
// is 0x80, so it continues a character, while 0x61 ("a") starts one.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 character starting at `s[i]` (1 for a stray byte).
int CharLength(std::string_view s, std::size_t i) {
    // The lead byte's high bits give the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is 0xE,
    // so 3; 0xF0 >> 3 is 0x1E, so 4.
    const auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A character cut off by the end of the string counts as one byte, so callers that step by the
    // result never run past the end.
    if (i + static_cast<std::size_t>(n) > s.size()) n = 1;
    return n;
}

// Counts characters by their first bytes, so "é1" is 3 bytes but 2 characters. The limit check in
// Insert and the asterisks of DisplayText both depend on this count.
int CountChars(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Steps back one byte, then over continuation bytes to the start of the character. In "aé" (bytes
// 61 C3 A9), from 3 it passes 2 and stops at 1. At the start it stays at 0.
int PrevBoundary(const std::string& s, int i) {
    if (i <= 0) return 0;
    --i;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[static_cast<std::size_t>(i)]))) --i;
    return i;
}

// The counterpart of PrevBoundary: in "aé" it goes from 1 to 3. At or past the end it returns the
// size, so Right and Delete need no length check of their own here.
int NextBoundary(const std::string& s, int i) {
    if (i >= static_cast<int>(s.size())) return static_cast<int>(s.size());
    return i + CharLength(s, static_cast<std::size_t>(i));
}

// Clamps an offset from a caller, then moves it back to the start of the character it falls in: in
// "aé", 2 becomes 1 and 99 becomes 3. The size itself is a valid position, after the last
// character.
int ToBoundary(const std::string& s, int i) {
    i = std::clamp(i, 0, static_cast<int>(s.size()));
    while (i > 0 && i < static_cast<int>(s.size()) &&
           IsContinuation(static_cast<unsigned char>(s[static_cast<std::size_t>(i)])))
        --i;
    return i;
}

bool IsDigit(std::string_view ch) {
    return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
}

}  // namespace

void InputField::VisitFields(FieldVisitor& v) {
    VisitSelectableFields(v);
    v.Field("textComponent", textComponent);
    v.Field("placeholder", placeholder);
    v.Field("contentType", contentType, kContentTypes);
    v.Field("characterLimit", characterLimit);
    v.Field("caretBlinkRate", caretBlinkRate);
    v.Field("selectionColor", selectionColor);
    // The text goes through a copy and comes last on purpose: SetTextWithoutNotify filters it by
    // contentType and characterLimit, which must already hold their visited values. Listeners are
    // not told.
    std::string t = text_;
    v.Field("text", t);
    SetTextWithoutNotify(t);
}

// Judges a single character against the text it would join, where `text` does not yet contain it.
// Both typing (Insert) and whole texts (SetTextWithoutNotify) pass through here, so a rule changed
// here holds for both.
bool InputField::Accepts(ContentType type, std::string_view text, int position, std::string_view ch) {
    if (ch.empty()) return false;
    // Control characters (line breaks, tabs) have no place in a single line.
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x20) return false;
    // A minus fits only at byte 0 of a text that does not already begin with one: "5" takes it in
    // front, "-5" does not.
    const bool minusAllowed = position == 0 && (text.empty() || text[0] != '-');
    switch (type) {
        case ContentType::Standard:
        case ContentType::Password:
            return true;
        case ContentType::Pin:
            return IsDigit(ch);
        case ContentType::IntegerNumber:
            return IsDigit(ch) || (ch == "-" && minusAllowed);
        case ContentType::DecimalNumber:
            if (IsDigit(ch)) return true;
            if (ch == "-") return minusAllowed;
            // The point may stand at any position, but a text such as "1.5" refuses a second one.
            return ch == "." && text.find('.') == std::string_view::npos;
        case ContentType::Alphanumeric:
            // The size check turns away multi-byte characters. The cast matters because isalnum is
            // undefined for negative values, which a plain char can hold.
            return ch.size() == 1 && std::isalnum(static_cast<unsigned char>(ch[0])) != 0;
    }
    return false;
}

void InputField::SetText(std::string_view text) {
    const std::string before = text_;
    SetTextWithoutNotify(text);
    // Compared after filtering, so listeners hear only of a real change: a Pin field holding "12"
    // that is given "1a2" keeps "12" and stays silent.
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    std::string kept;
    int chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const int n = CharLength(text, i);
        const std::string_view ch = text.substr(i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
        // Only kept characters count toward the limit: with a limit of 3, a Pin field given
        // "1a234" keeps "123".
        if (characterLimit > 0 && chars >= characterLimit) break;
        // Each character is judged as if appended to what was kept so far, so "1-2" in an
        // IntegerNumber field becomes "12": the minus arrives at position 1 and is dropped.
        if (!Accepts(contentType, kept, static_cast<int>(kept.size()), ch)) continue;
        kept += ch;
        ++chars;
    }
    text_ = std::move(kept);
    caret_ = std::min(caret_, static_cast<int>(text_.size()));
    anchor_ = std::min(anchor_, static_cast<int>(text_.size()));
    RefreshVisuals();
}

// Gives one asterisk per character, not per byte, so byte offsets into text_ do not fit this
// string for Password and Pin. PrefixWidth converts them before measuring.
std::string InputField::DisplayText() const {
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
        return std::string(static_cast<std::size_t>(CountChars(text_)), asteriskChar);
    return text_;
}

void InputField::SetSelection(int anchor, int caret) {
    anchor_ = ToBoundary(text_, anchor);
    caret_ = ToBoundary(text_, caret);
    // Restarting the blink shows the caret at once after a move, instead of leaving it in the dark
    // half of its period.
    blinkStart_ = Time::unscaledTime();
    RefreshVisuals();
}

// Does nothing on a disabled or non-interactable field. On a field that already has focus it only
// selects the whole text again. The frame is recorded so that Update does not take the press that
// gave focus for a press elsewhere.
void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (!focused_) {
        focused_ = true;
        focusFrame_ = Time::frameCount();
    }
    SelectAll();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Focus is dropped before listeners run, so a listener that calls DeactivateInputField again
    // returns at the guard above and onEndEdit is not sent twice.
    focused_ = false;
    anchor_ = caret_;
    RefreshVisuals();
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // A field disabled in the middle of an edit still reports onEndEdit, so listeners see the edit
    // end.
    DeactivateInputField();
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!IsInteractable()) return;
    // A press on a field already in focus keeps its selection and only renews focusFrame_; without
    // that, Update would treat the press as one elsewhere and end the edit.
    if (!focused_)
        ActivateInputField();
    else
        focusFrame_ = Time::frameCount();
}

void InputField::OnPointerClick(PointerEventData&) {}

// Joins both ends at the start of the removed range. It neither redraws nor notifies; the caller
// follows with Changed.
void InputField::DeleteSelection() {
    const int from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
    text_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    anchor_ = caret_ = from;
}

// Takes typed text one character at a time, each checked on its own, so refused ones drop out and
// the rest still go in: "1a2" typed into a Pin field adds "12".
void InputField::Insert(std::string_view typed) {
    bool changed = false;
    for (std::size_t i = 0; i < typed.size();) {
        const int n = CharLength(typed, i);
        const std::string_view ch = typed.substr(i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
        // Judged against the text as it would be without the selection it replaces.
        std::string without = text_;
        const int from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
        without.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        if (!Accepts(contentType, without, from, ch)) continue;
        // Counting without the selection lets a full field be typed over: with a limit of 4 and
        // "1234" all selected, typing "5" counts 0 characters and leaves "5".
        if (characterLimit > 0 && CountChars(without) >= characterLimit) continue;
        // The selection is removed only here, once a character has been accepted; a refused one
        // leaves text and selection as they were.
        text_ = std::move(without);
        anchor_ = caret_ = from;
        text_.insert(static_cast<std::size_t>(caret_), ch);
        caret_ += n;
        anchor_ = caret_;
        changed = true;
    }
    // One event for the whole input, however many characters it brought.
    if (changed) Changed(true);
}

void InputField::Changed(bool notify) {
    blinkStart_ = Time::unscaledTime();
    RefreshVisuals();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) {
        // Redrawn without focus too, so a change to a public field such as contentType reaches the
        // text component, and the caret and selection stay hidden.
        RefreshVisuals();
        return;
    }
    // A press that went elsewhere this frame leaves the field.
    if (focusFrame_ != Time::frameCount())
        for (const PointerEvent& e : Input::PointerEvents())
            if (e.phase == PointerPhase::Down) {
                // Returning here keeps this frame's keys and typed text out of a field that has
                // just been left.
                DeactivateInputField();
                return;
            }
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    if (Input::GetKeyDown(KeyCode::Backspace) || Input::GetKeyDown(KeyCode::Delete)) {
        const std::string before = text_;
        if (hasSelection()) {
            DeleteSelection();
        } else if (Input::GetKeyDown(KeyCode::Backspace) && caret_ > 0) {
            const int from = PrevBoundary(text_, caret_);
            text_.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(caret_ - from));
            anchor_ = caret_ = from;
        } else if (Input::GetKeyDown(KeyCode::Delete) && caret_ < static_cast<int>(text_.size())) {
            text_.erase(static_cast<std::size_t>(caret_),
                        static_cast<std::size_t>(NextBoundary(text_, caret_) - caret_));
        }
        // The caret turns solid again even if nothing was erased, such as Backspace at the start,
        // but listeners are told only when the text differs.
        Changed(text_ != before);
    }
    // Arrows first collapse a selection to its own end, then move by one character.
    if (Input::GetKeyDown(KeyCode::LeftArrow)) {
        // With anchor 1 and caret 4, Left goes to 1 and Right to 4, whichever end the caret was
        // on.
        const int to = hasSelection() ? std::min(anchor_, caret_) : PrevBoundary(text_, caret_);
        SetSelection(to, to);
    }
    if (Input::GetKeyDown(KeyCode::RightArrow)) {
        const int to = hasSelection() ? std::max(anchor_, caret_) : NextBoundary(text_, caret_);
        SetSelection(to, to);
    }
    if (Input::GetKeyDown(KeyCode::Home)) SetSelection(0, 0);
    if (Input::GetKeyDown(KeyCode::End))
        SetSelection(static_cast<int>(text_.size()), static_cast<int>(text_.size()));
    // Typed text goes in before Return is handled, so characters that arrive in the same frame are
    // part of what is submitted.
    if (!Input::inputString().empty()) Insert(Input::inputString());
    if (Input::GetKeyDown(KeyCode::Return)) {
        // The copy gives both events the same text even if an onSubmit listener clears the field.
        // Focus is dropped first, so a listener may also activate the field again.
        const std::string submitted = text_;
        focused_ = false;
        anchor_ = caret_;
        RefreshVisuals();
        onSubmit.Invoke(submitted);
        onEndEdit.Invoke(submitted);
        return;
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        DeactivateInputField();
        return;
    }
    RefreshVisuals();
}

// Creates the two images on first need, and again if a handle has become empty. Both start
// inactive; RefreshVisuals places them and then switches them on.
void InputField::EnsureVisuals() {
    Text* text = textComponent.Get();
    if (!text || (caretObject_ && selectionObject_)) return;
    auto make = [&](std::string_view name) {
        GameObject* o = GameObject::Create(name, text->transform());
        RectTransform* rt = o->EnsureRectTransform();
        // With anchors and pivot at the bottom-left corner, anchoredPosition is a plain offset
        // from that corner of the text, which is what `place` computes.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        Image* image = o->AddComponent<Image>();
        image->raycastTarget = false;
        o->SetActive(false);
        return o;
    };
    if (!selectionObject_) selectionObject_ = make("Selection");
    if (!caretObject_) caretObject_ = make("Caret");
}

float InputField::PrefixWidth(int bytes, float fontSize) const {
    const Text* text = textComponent.Get();
    if (bytes <= 0 || !text) return 0;
    std::string shown = DisplayText();
    // A byte offset must become a character count for asterisks: in a Password field holding "é1",
    // bytes 2 is one character, so one asterisk is measured.
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
        shown.resize(static_cast<std::size_t>(
            CountChars(std::string_view(text_).substr(0, static_cast<std::size_t>(bytes)))));
    else
        shown.resize(static_cast<std::size_t>(bytes));
    TextRequest request;
    request.text = shown;
    request.font = text->font;
    request.fontSize = fontSize;
    request.wrap = false;
    request.richText = false;
    return TextRenderer::Render(request).size.x;
}

// Brings text, placeholder, selection and caret in line with the field's state. It is called after
// every change and every frame, so it switches objects only when their active state differs.
void InputField::RefreshVisuals() {
    Text* text = textComponent.Get();
    if (text) {
        // Rich text is off here and in the measuring requests, so typed tags show as plain
        // characters and the measured widths match what is drawn.
        text->richText = false;
        text->wrap = false;
        text->text = DisplayText();
    }
    if (Graphic* p = placeholder.Get())
        if (p->gameObject()->activeSelf() != text_.empty()) p->gameObject()->SetActive(text_.empty());
    if (!text) return;
    if (focused_) EnsureVisuals();
    GameObject* caretObject = caretObject_.Get();
    GameObject* selectionObject = selectionObject_.Get();
    if (!focused_) {
        if (caretObject && caretObject->activeSelf()) caretObject->SetActive(false);
        if (selectionObject && selectionObject->activeSelf()) selectionObject->SetActive(false);
        return;
    }
    RectTransform* textRect = text->gameObject()->rectTransform();
    if (!textRect || !caretObject || !selectionObject) return;
    const Rect r = textRect->rect();
    float fontSize = static_cast<float>(text->fontSize);
    TextRequest full;
    full.text = text->text;
    full.font = text->font;
    full.fontSize = fontSize;
    full.wrap = false;
    full.richText = false;
    // Best fit picks its own font size, so a first pass inside the box finds it. The box is then
    // cleared to measure the line's free width at that size; otherwise the caret would be placed
    // for the wrong size.
    if (text->bestFit && !full.text.empty()) {
        full.boxSize = {r.width, r.height};
        full.bestFit = true;
        full.minSize = static_cast<float>(text->bestFitMinSize);
        full.maxSize = static_cast<float>(text->bestFitMaxSize);
        fontSize = TextRenderer::Render(full).fontSize;
        full.boxSize = {};
        full.bestFit = false;
        full.fontSize = fontSize;
    }
    const float fullWidth = full.text.empty() ? 0 : TextRenderer::Render(full).size.x;
    const int anchorIndex = static_cast<int>(text->alignment);
    // The alignment index runs row by row, three to a row: 5 gives 5 % 3 = 2, so alignX 1 (right),
    // and 5 / 3 = 1, so alignY 0.5 (middle). The division must stay in integers.
    const float alignX = (anchorIndex % 3) * 0.5f, alignY = (anchorIndex / 3) * 0.5f;
    const float left = r.x + (r.width - fullWidth) * alignX;
    const float lineHeight = std::min(r.height, fontSize * 1.2f);
    // Rows of the alignment run from the top: 0 upper, 0.5 middle, 1 lower.
    const float bottom = r.y + (r.height - lineHeight) * (1 - alignY);
    // The rectangles are children of the text anchored at its bottom-left corner.
    auto place = [&](GameObject* o, float x0, float x1) {
        RectTransform* rt = o->rectTransform();
        rt->anchoredPosition = Vector2{x0 - r.x, bottom - r.y};
        rt->sizeDelta = {std::max(1.f, x1 - x0), lineHeight};
    };
    if (hasSelection()) {
        const float a = left + PrefixWidth(std::min(anchor_, caret_), fontSize);
        const float b = left + PrefixWidth(std::max(anchor_, caret_), fontSize);
        place(selectionObject, a, b);
        selectionObject->GetComponent<Image>()->color = selectionColor;
        if (!selectionObject->activeSelf()) selectionObject->SetActive(true);
    } else if (selectionObject->activeSelf()) {
        selectionObject->SetActive(false);
    }
    // At the default rate of 0.85 the period is about 1.18 seconds, and the caret is lit for the
    // first half, about 0.59. A rate of 0 gives period 0, which keeps it on and avoids the fmod by
    // zero.
    const float period = caretBlinkRate > 0 ? 1.f / caretBlinkRate : 0;
    const bool caretOn = !hasSelection() &&
                         (period <= 0 || std::fmod(Time::unscaledTime() - blinkStart_, period) < period / 2);
    if (caretOn) {
        const float x = left + PrefixWidth(caret_, fontSize);
        // The caret is a twelfth of the font size wide, 2 at size 24, and never thinner than 1.
        place(caretObject, x, x + std::max(1.f, fontSize / 12));
        caretObject->GetComponent<Image>()->color = text->color;
    }
    if (caretObject->activeSelf() != caretOn) caretObject->SetActive(caretOn);
}

}  // namespace Engine
