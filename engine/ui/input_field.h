// A single-line text input: focused by a press on it, it takes the system's typed text and
// the editing keys (Backspace, Delete, Left, Right, Home, End), shows a blinking caret and
// the selection, and ends on Return (submit), Escape or a press elsewhere. A content type
// refuses what it does not accept (digits only for a PIN), a character limit caps the
// length, and Password and Pin show one asterisk per character.
//
// Positions (caret, selection) are byte offsets into the UTF-8 text, always on character
// boundaries.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/events.h"
#include "engine/ui/controls.h"

namespace Engine {

enum class ContentType {
    Standard = 0,
    // Digits, with one minus sign in front.
    IntegerNumber = 1,
    // Digits, one minus sign in front and one decimal point.
    DecimalNumber = 2,
    // ASCII letters and digits.
    Alphanumeric = 3,
    // Anything, shown as asterisks.
    Password = 4,
    // Digits only, shown as asterisks.
    Pin = 5
};

class InputField : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(InputField)
    void VisitFields(FieldVisitor& visitor) override;
    void Update() override;
    void OnDisable() override;

    // Shows the text (or its asterisks); the field writes its `text`.
    Handle<Text> textComponent;
    // Shown while the text is empty (its object is activated and deactivated); optional.
    Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    // Characters at most; 0 is no limit.
    int characterLimit = 0;
    char asteriskChar = '*';
    // Blinks of the caret per second; 0 keeps it on.
    float caretBlinkRate = 0.85f;
    Color selectionColor = Color::FromBytes(168, 206, 255, 192);

    // Every change of the text, with the new text.
    Event<void(const std::string&)> onValueChanged;
    // Return pressed while focused, with the text (the field is then left).
    Event<void(const std::string&)> onSubmit;
    // The field was left (Return, Escape, a press elsewhere, deactivation), with the text.
    Event<void(const std::string&)> onEndEdit;

    const std::string& text() const { return text_; }
    // Keeps what the content type accepts, within the limit; tells listeners when it changed.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);

    bool isFocused() const { return focused_; }
    // Focuses the field with the whole text selected.
    void ActivateInputField();
    // Leaves the field (onEndEdit) when it is focused.
    void DeactivateInputField();

    int caretPosition() const { return caret_; }
    int selectionAnchorPosition() const { return anchor_; }
    // Selects from `anchor` to `caret` (clamped to the text, moved to character boundaries).
    void SetSelection(int anchor, int caret);
    void SelectAll() { SetSelection(0, static_cast<int>(text_.size())); }
    bool hasSelection() const { return anchor_ != caret_; }

    // What the text component shows: the text, or one asterisk per character.
    std::string DisplayText() const;
    // Whether the content type takes `ch` (one UTF-8 character) at byte `position` of `text`.
    static bool Accepts(ContentType type, std::string_view text, int position, std::string_view ch);

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;

private:
    void Insert(std::string_view typed);
    void DeleteSelection();
    void Changed(bool notify);
    void RefreshVisuals();
    void EnsureVisuals();
    float PrefixWidth(int bytes, float fontSize) const;

    std::string text_;
    int caret_ = 0, anchor_ = 0;
    bool focused_ = false;
    std::int64_t focusFrame_ = -1;
    float blinkStart_ = 0;
    Handle<GameObject> caretObject_, selectionObject_;
};

}  // namespace Engine
