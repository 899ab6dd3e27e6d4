#pragma once

#include <QLineEdit>
#include <QString>

namespace tabulift::wizard {

// A read-only box for a file path. A path too long for the box is drawn with
// its middle left out, so both the folder it starts in and the file name
// show; the whole path is the tooltip. text() is always the whole path.
class PathBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit PathBox(QWidget* parent = nullptr);

  // What the box shows: the path, or the path elided in the middle.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect TextArea() const;
};

}  // namespace tabulift::wizard
