// The library's selector: every material with a live preview, the chosen
// material's parameters and colours, and a large preview of the result.
#pragma once

#include "TextureMaterials.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QListWidget;
class QStackedWidget;
class QTimer;

namespace cgi {

// The material rendered top-down at width x height, for the screen.
QImage RenderPreview(const TextureState& state, int width, int height);

class TextureSelector : public QDialog {
    Q_OBJECT
public:
    TextureSelector(const TextureState& state, bool softButtons, QWidget* parent);

    const TextureState& State() const { return state_; }

private:
    void ChooseMaterial(int material);
    QWidget* BuildParams(int material);
    // Brings the material's fields to the values of the state.
    void ShowParams(int material);
    void SetParam(int material, int index, int value);
    void PickColour(int material, int index);
    void ResetParams();
    void RefreshPreviews();

    TextureState state_;
    bool softButtons_;
    QListWidget* materials_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* preview_ = nullptr;
    QTimer* refresh_ = nullptr;
};

} // namespace cgi
