/*
 * Implements the objects a plug-in works with: folder and file identifiers, the two chooser
 * dialogs and the main interface. An identifier keeps a host text, which the plug-in reads back,
 * beside a native path for disk access, and an empty path means nowhere on disk. A dialog reads
 * its start folder when it runs, asks the shared Impl for the answer and keeps it, so it has to
 * run before a selection can be fetched. The main interface mostly passes its calls on to Impl.
 */
#include "HostObjects.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace vwsim {
namespace {

// Host texts are UTF-8; a path built directly from a narrow string would be read in the platform's
// own encoding, which differs on Windows.
std::filesystem::path FromHostText(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// Longer folder texts are recorded by their start, length and digest, as the
// simulator's transcript records long scripts.
constexpr std::size_t kRecordedTextLimit = 4096;
constexpr std::size_t kRecordedPrefix = 64;

// FNV-1a, 64 bits: enough to tell two recorded texts apart.
std::string Digest(const std::string& text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ULL;
    // Sixteen hexadecimal digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// A text of 4096 bytes is kept whole; one of 4097 becomes its first 64 bytes followed by "...
// (4097 bytes, fnv1a64 " and the digest.
std::string RecordedText(const std::string& text) {
    if (text.size() <= kRecordedTextLimit) return text;
    return text.substr(0, kRecordedPrefix) + "... (" + std::to_string(text.size()) + " bytes, fnv1a64 " +
           Digest(text) + ")";
}

}  // namespace

// --- FolderIdentifier --------------------------------------------------------

void FolderIdentifier::SetPath(std::filesystem::path path) {
    // The text is taken before the path is moved from.
    text_ = host_.host.Drive().ToHostText(path);
    path_ = std::move(path);
}

// Knows just the user's external data folder, placed under the host's base folder. Any other
// request fails and leaves the identifier as it was.
VCOMError FolderIdentifier::Set(EFolderSpecifier folderSpec, bool bUserFolder, const TXString& subFolderName) {
    if (folderSpec != kExternalDataFolder || !bUserFolder) return kVCOMError_Failed;
    SetPath(host_.host.BaseFolder() / FromHostText(subFolderName.GetStdString()));
    return kVCOMError_NoError;
}

VCOMError FolderIdentifier::Set(const TXString& fullPath) {
    const std::string text = fullPath.GetStdString();
    // Recorded before the empty check, so a rejected empty path shows up in the records too.
    host_.MutableRecords().folderPathTexts.push_back(RecordedText(text));
    if (text.empty()) return kVCOMError_Failed;
    // A place off the machine keeps the name it was given and exists nowhere.
    path_ = host_.host.Drive().ToNative(text);
    text_ = host_.host.Drive().HostForm(text);
    return kVCOMError_NoError;
}

VCOMError FolderIdentifier::ExistsOnDisk(bool& outValue) {
    // A set failure code wins over a set answer, and the disk is asked last. On failure outValue
    // stays untouched.
    if (const Sint32 failure = host_.ExistsFailure(path_)) return failure;
    if (const auto answer = host_.ExistsAnswer(path_)) {
        outValue = *answer;
        return kVCOMError_NoError;
    }
    std::error_code error;
    // The error_code overload makes a missing or unreadable folder come out as false instead of
    // throwing.
    outValue = !path_.empty() && std::filesystem::is_directory(path_, error);
    return kVCOMError_NoError;
}

VCOMError FolderIdentifier::GetFullPath(TXString& outPath) {
    outPath = TXString(text_);
    return kVCOMError_NoError;
}

VCOMError FolderIdentifier::CreateOnDisk() {
    if (const Sint32 failure = host_.CreateFailure(path_)) return failure;
    if (path_.empty()) return kVCOMError_Failed;
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    // The result of create_directories is ignored because it is false for a folder that already
    // exists, which counts as success here.
    return error || !std::filesystem::is_directory(path_) ? kVCOMError_Failed : kVCOMError_NoError;
}

// --- FileIdentifier ----------------------------------------------------------

VCOMError FileIdentifier::Set(IFolderIdentifier* pFolderID, const TXString& fileName) {
    // Every folder identifier a plug-in can hold was made by this host.
    auto* ours = dynamic_cast<FolderIdentifier*>(pFolderID);
    // The cast also gives null for a null argument, so that is refused here too.
    if (ours == nullptr) return kVCOMError_InvalidArg;
    text_ = simhost::SimulatedDrive::Join(ours->Text(), fileName.GetStdString());
    // A folder that is nowhere must give a file that is nowhere: joining "a.png" to an empty path
    // would name a file in the working directory.
    path_ = ours->Path().empty() ? std::filesystem::path() : ours->Path() / FromHostText(fileName.GetStdString());
    return kVCOMError_NoError;
}

void FileIdentifier::SetText(const std::string& text) {
    text_ = host_.host.Drive().HostForm(text);
    path_ = host_.host.Drive().ToNative(text);
}

VCOMError FileIdentifier::GetFileFullPath(TXString& outPath) {
    outPath = TXString(text_);
    return kVCOMError_NoError;
}

// --- StartFolder -------------------------------------------------------------

std::string StartFolder::ReadAtRun(SimulatedVectorworks::Impl& host) const {
    // No start folder was set, or the one given was not a FolderIdentifier of this host.
    if (folder_ == nullptr) return {};
    // The ledger keeps the object, so reading it after its release is safe here.
    if (folder_->References() <= 0) {
        // Counted at each run that meets the released folder. Its text was already cleared by
        // Unreferenced, so there is nothing left to read.
        ++host.MutableRecords().startFoldersReleasedEarly;
        return {};
    }
    return folder_->Text();
}

// --- FileChooserDialog -------------------------------------------------------

VCOMError FileChooserDialog::SetTitle(const TXString& title) {
    record_.title = title.GetStdString();
    return kVCOMError_NoError;
}

VCOMError FileChooserDialog::SetDefaultFileName(const TXString& name) {
    record_.defaultFileName = name.GetStdString();
    return kVCOMError_NoError;
}

VCOMError FileChooserDialog::SetInitialFolder(IFolderIdentifier* pFolderID) {
    startFolder_.Set(pFolderID);
    return kVCOMError_NoError;
}

VCOMError FileChooserDialog::Run(bool saveForm) {
    record_.saveForm = saveForm;
    record_.defaultFolder = startFolder_.ReadAtRun(host_);
    const DialogAnswer answer = host_.AnswerFileDialog(record_);
    // Drops the choice of an earlier run, so a dialog confirmed once and then cancelled has no
    // selection to give out.
    selected_.reset();
    // A dialog picks places on the drive only; anything else is no choice.
    if (answer.kind != DialogAnswer::Kind::kConfirm || !simhost::SimulatedDrive::NamesDriveC(answer.hostPath))
        return kVCOMError_Canceled;
    selected_ = answer.hostPath;
    return kVCOMError_NoError;
}

VCOMError FileChooserDialog::GetSelectedFileName(Uint32 fileIndex, IFileIdentifier** ppOutFileID) {
    if (ppOutFileID == nullptr) return kVCOMError_InvalidArg;
    // A run holds a single selection, so index 0 is the one that can succeed, and only after a
    // confirmed run.
    if (fileIndex != 0 || !selected_ || host_.CreationFails(ObjectKind::kFileIdentifier)) return kVCOMError_Failed;
    // A new identifier each time, whatever the slot held.
    FileIdentifier* file = host_.NewFile();
    file->SetText(*selected_);
    *ppOutFileID = file;
    return kVCOMError_NoError;
}

// --- FolderChooserDialog -----------------------------------------------------

VCOMError FolderChooserDialog::SetTitle(const TXString& title) {
    record_.title = title.GetStdString();
    return kVCOMError_NoError;
}

VCOMError FolderChooserDialog::SetSelectedPath(IFolderIdentifier* pFolderID) {
    startFolder_.Set(pFolderID);
    return kVCOMError_NoError;
}

// Only a cancel is reported here. A selection failure or an empty selection returns success and
// shows itself later, in GetSelectedPath. A confirmed place off drive C is turned into a cancel
// first.
VCOMError FolderChooserDialog::RunDialog() {
    record_.defaultFolder = startFolder_.ReadAtRun(host_);
    answer_ = host_.AnswerFolderDialog(record_);
    if (answer_->kind == DialogAnswer::Kind::kConfirm && !simhost::SimulatedDrive::NamesDriveC(answer_->hostPath))
        answer_ = DialogAnswer::Cancel();
    return answer_->kind == DialogAnswer::Kind::kCancel ? kVCOMError_Canceled : kVCOMError_NoError;
}

VCOMError FolderChooserDialog::GetSelectedPath(IFolderIdentifier** ppOutFolderID) {
    if (ppOutFolderID == nullptr) return kVCOMError_InvalidArg;
    // Covers a dialog that has not run yet as well as one that was cancelled or set to fail at
    // this step.
    if (!answer_ || answer_->kind == DialogAnswer::Kind::kCancel ||
        answer_->kind == DialogAnswer::Kind::kSelectionFailure)
        return kVCOMError_Failed;
    // An empty selection still succeeds and hands out an identifier, made from an empty path;
    // callers cannot take success as proof of a usable folder.
    const std::filesystem::path path = answer_->kind == DialogAnswer::Kind::kEmptySelection
                                           ? std::filesystem::path()
                                           : host_.host.Drive().ToNative(answer_->hostPath);
    *ppOutFolderID = host_.NewFolder(path);
    return kVCOMError_NoError;
}

// --- MainInterface -----------------------------------------------------------

bool MainInterface::OpenURL(const TXString& url) {
    // Reports success whatever the address is; Impl gets the text as given.
    host_.OpenAddress(url.GetStdString());
    return true;
}

void MainInterface::GetVWResourceString(TXString& outValue, const char* resourceIdentifier,
                                        const char* resourceStringIdentifier, EEmptyHandling allowEmpty) {
    host_.ResourceString(outValue, resourceIdentifier, resourceStringIdentifier, allowEmpty);
}

// A null or foreign identifier fails before any export is tried.
bool MainInterface::ExportImage(IFileIdentifier* fileID, const VectorWorks::SExportImageOptions& options) {
    auto* ours = dynamic_cast<FileIdentifier*>(fileID);
    return ours != nullptr && host_.ExportView(*ours, options);
}

bool MainInterface::SetWebPaletteVisibility(const VWIID& iidWebPalette, bool visible) {
    return host_.ShowWebPalette(iidWebPalette, visible);
}

// Readiness is the same condition as the host's permission to capture the view.
bool MainInterface::IsDocumentReady() { return host_.CaptureAllowed(); }

}  // namespace vwsim
