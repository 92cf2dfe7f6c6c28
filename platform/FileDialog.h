#pragma once
// A file dialog component: the settings of one open or save dialog of a form, kept from
// one use to the next (last file name and filter entry), run through the dialog service.
#include <QString>
#include <QStringList>

class TFileDialog {
  public:
    enum DialogKind { Open, Save };

    TFileDialog(DialogKind kind, QString title, QString filter, int filterIndex, QString defaultExt)
        : Kind(kind),
          Title(std::move(title)),
          Filter(std::move(filter)),
          FilterIndex(filterIndex),
          DefaultExt(std::move(defaultExt)) {}

    // Runs the dialog; true when confirmed, with FileName and FilterIndex (1-based) set.
    bool Execute();

    // The filter as Qt name filters: one "description (patterns)" per entry of the
    // "description|patterns|..." filter, with the entry's real patterns.
    QStringList QtFilters() const;
    // DefaultExt without "*." ("*.BIN" gives "BIN").
    QString DefaultSuffix() const;
    // The extension of the first pattern of entry index (1-based), lower-cased, without
    // "*." ("*.HEX" gives "hex"); empty when there is no such entry.
    QString EntrySuffix(int index) const;

    DialogKind Kind;
    QString Title;
    QString Filter;
    int FilterIndex;  // 1-based entry; 0 offers the first entry
    QString DefaultExt;
    // A name typed without extension gets the chosen entry's (EntrySuffix) instead of
    // DefaultExt.
    bool ExtByFilter = false;
    QString FileName;
};
