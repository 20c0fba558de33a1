#pragma once
// A line showing a label and a text held by another object, edited in place; the WAV-file
// effect's "Файл" line is its one use, and there a tap chooses the file instead.

#include "editor/screenProjectEditor.h"

#include <memory>
#include <optional>
#include <string>

class editBox;
class effectWavFile;

class textLine : public editorLine, public editOwner {
public:
    textLine(screenProjectEditor* owner, std::string label, std::optional<std::string>* value);
    ~textLine() override;

    void draw(deviceContext& dc, int32_t y) override;
    void tap(int32_t x) override;
    void endEdit() override;
    void cancelEdit() override;

    std::optional<std::string>* value;
    std::unique_ptr<editBox> edit;
};

class wavFileLine : public textLine {
public:
    wavFileLine(screenProjectEditor* owner, std::string label, std::optional<std::string>* value,
                effectWavFile* effect)
        : textLine(owner, std::move(label), value), effect(effect) {}

    // Opens the WAV browser to choose the file.
    void tap(int32_t x) override;

    effectWavFile* effect;
};
