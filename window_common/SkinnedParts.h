#pragma once

#include "assets/AssetNames.h"

#include <QRect>

class QLabel;
class QPixmap;
class QWidget;
class TGraphicButton;

// The skinned windows' pictures and buttons, made from the built-in pictures.

// A picture drawn from the label's top-left corner, at its own size or stretched over the label.
QLabel* NewPicture(QWidget* parent, const char* resource, bool stretch = false);

// Gives a button its three skins.
void SetSkins(TGraphicButton& button, const QPixmap& normal, const QPixmap& over,
              const QPixmap& down);

// A button with the given bounds and the three skins of the set.
TGraphicButton* NewSkinnedButton(QWidget* parent, const assets::SkinSet& skins, QRect bounds);
