#pragma once
// The program's icon, drawn at run time (two arrows chasing each other round two stacked
// databases) so that no picture file has to travel with the program. Needs a QGuiApplication.

#include <QIcon>
#include <QPixmap>

namespace kivo {

QPixmap applicationPixmap(int size);
QIcon applicationIcon();

}  // namespace kivo
