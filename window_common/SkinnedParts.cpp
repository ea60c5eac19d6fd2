/*
 * Builds the picture labels and three-state buttons of the skinned windows from named resources.
 * Each new control is handed its parent, which deletes it along with its other children.
 */
#include "window_common/SkinnedParts.h"

#include "controls/TGraphicBtn.h"

#include <QLabel>
#include <QPixmap>

QLabel* NewPicture(QWidget* parent, const char* resource, bool stretch)
{
    auto* image = new QLabel(parent);
    image->setPixmap(QPixmap(QString::fromLatin1(resource)));
    image->setScaledContents(stretch);
    // Without this, QLabel would centre an unstretched picture vertically in a taller label.
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return image;
}

void SetSkins(TGraphicButton& button, const QPixmap& normal, const QPixmap& over,
              const QPixmap& down)
{
    button.SetSkinNormal(normal);
    button.SetSkinOver(over);
    button.SetSkinDown(down);
}

TGraphicButton* NewSkinnedButton(QWidget* parent, const assets::SkinSet& skins, QRect bounds)
{
    auto* button = new TGraphicButton(parent);
    // The bounds count from the parent's top-left corner, not the screen's.
    button->setGeometry(bounds);
    SetSkins(*button, QPixmap(QString::fromLatin1(skins.normal)),
             QPixmap(QString::fromLatin1(skins.over)), QPixmap(QString::fromLatin1(skins.down)));
    return button;
}
