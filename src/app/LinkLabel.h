#pragma once
// A label that opens a link when clicked: the translator's page in the about box, the maker's
// web page and mail address. The link is kept as the label's tooltip (its hint) and opened only
// when it is an http, https or mailto URL. Main thread only.

#include <QLabel>

namespace kivo {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // Shows `text` as a link to `url` (kept as the tooltip). An empty or unsafe URL shows the text
    // as plain text.
    void setLink(const QString& text, const QString& url);
    QString link() const { return toolTip(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool clickable() const;
};

}  // namespace kivo
