#pragma once
// Folder and file identifiers and the two chooser dialogs, made by identifier
// through the service table. Every one arrives with one reference for the
// caller. Operations are listed in the host's slot order.

#include "vwsdk/TXString.h"
#include "vwsdk/VCOM.h"

inline constexpr VWIID IID_FolderIdentifier = {0xC06DFE83, 0x3791, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};
inline constexpr VWIID IID_FileIdentifier = {0xB4B088B1, 0x3793, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};
inline constexpr VWIID IID_FileChooserDialog = {0x885F311B, 0x3795, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};
inline constexpr VWIID IID_FolderChooserDialog = {0xA162E405, 0xE859, 0x4E0C, {0xB5, 0xC8, 0x95, 0x9C, 0x9B, 0xEC, 0x05, 0x65}};

// The per-user folder the host keeps its application data in.
inline constexpr Sint32 kFolderSpecifierUserData = 3;

class IFolderIdentifier : public IVWUnknown {
public:
    // base folder (specifier, per-user flag) / relative sub-folder; 0 = done.
    virtual Sint32 Set(Sint32 folderSpecifier, bool userFolder, const TXString& subFolder) = 0;
    // A full path text; 0 = done.
    virtual Sint32 Set(const TXString& fullPath) = 0;
    // 0 = the question was answered (outExists then holds the answer).
    virtual Sint32 ExistsOnDisk(bool& outExists) = 0;
    virtual Sint32 GetFullPath(TXString& outPath) = 0;
    // Creates the folder on disk; 0 = done.
    virtual Sint32 CreateOnDisk() = 0;
};

class IFileIdentifier : public IVWUnknown {
public:
    virtual Sint32 Set(IFolderIdentifier* folder, const TXString& fileName) = 0;
    virtual Sint32 GetFileFullPath(TXString& outPath) = 0;
};

class IFileChooserDialog : public IVWUnknown {
public:
    virtual void SetTitle(const TXString& title) = 0;
    virtual void SetDefaultFileName(const TXString& fileName) = 0;
    virtual void SetDefaultFolder(IFolderIdentifier* folder) = 0;
    // Fills the caller's file identifier with the chosen file; 0 = done.
    virtual Sint32 GetSelectedFile(size_t index, IFileIdentifier* outFile) = 0;
    // 0 = the user confirmed.
    virtual Sint32 RunOpenDialog() = 0;
    virtual Sint32 RunSaveDialog() = 0;
};

class IFolderChooserDialog : public IVWUnknown {
public:
    virtual void SetTitle(const TXString& title) = 0;
    // A new folder identifier with one reference for the caller; 0 = done.
    virtual Sint32 GetSelectedPath(IFolderIdentifier** outFolder) = 0;
    virtual void SetDefaultFolder(IFolderIdentifier* folder) = 0;
    // 0 = the user confirmed.
    virtual Sint32 RunDialog() = 0;
};
