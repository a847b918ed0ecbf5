#pragma once
// The system's file and folder dialogs.

#include "DGDefs.h"
#include "DGSystemDialog.hpp"
#include "Location.hpp"

namespace DG {

class DG_DLL_EXPORT FileDialog : public SystemDialog {
public:
    // OpenFile picks one file, OpenMultiFile any number of them.
    enum Type { OpenFile, OpenMultiFile, OpenFolder, OpenMultiFolder, Save };

    FileDialog(Type type);
    ~FileDialog() override;

    bool SetFolder(const IO::Location& location);
    bool SelectFile(IO::Location location, bool needToDeleteExtension = true);
    USize GetSelectionCount() const;
    // An empty location past the selection.
    const IO::Location& GetSelectedFile(UIndex index = 0) const;
    const IO::Location& GetSelectedFolder() const;

protected:
    bool InvokeImpl() override;

private:
    Type type_;
    bool hasStartFolder_ = false;
    IO::Location startFolder_;
    bool hasPreselected_ = false;
    IO::Location preselected_;
    bool needToDeleteExtension_ = true;
    GS::Array<IO::Location> files_;
    IO::Location folder_;
    IO::Location none_;
};

}  // namespace DG
