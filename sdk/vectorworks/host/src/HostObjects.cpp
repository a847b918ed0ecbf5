#include "HostObjects.h"

#include <system_error>

namespace vwsim {
namespace {

constexpr Sint32 kDone = 0;
constexpr Sint32 kFailed = -1;
constexpr Sint32 kCancelled = 1;

std::filesystem::path FromHostText(const std::string& utf8) { return std::filesystem::u8path(utf8); }

}  // namespace

// --- FolderIdentifier --------------------------------------------------------

void FolderIdentifier::SetPath(std::filesystem::path path) {
    text_ = host_.host.Drive().ToHostText(path);
    path_ = std::move(path);
}

Sint32 FolderIdentifier::Set(Sint32 folderSpecifier, bool userFolder, const TXString& subFolder) {
    if (folderSpecifier != kFolderSpecifierUserData || !userFolder) return kFailed;
    SetPath(host_.host.BaseFolder() / FromHostText(subFolder.GetStdString()));
    return kDone;
}

Sint32 FolderIdentifier::Set(const TXString& fullPath) {
    const std::string text = fullPath.GetStdString();
    host_.MutableRecords().folderPathTexts.push_back(text);
    if (text.empty()) return kFailed;
    // A place off the machine keeps the name it was given and exists nowhere.
    path_ = host_.host.Drive().ToNative(text);
    text_ = host_.host.Drive().HostForm(text);
    return kDone;
}

Sint32 FolderIdentifier::ExistsOnDisk(bool& outExists) {
    if (const Sint32 failure = host_.ExistsFailure(path_)) return failure;
    if (const auto answer = host_.ExistsAnswer(path_)) {
        outExists = *answer;
        return kDone;
    }
    std::error_code error;
    outExists = !path_.empty() && std::filesystem::is_directory(path_, error);
    return kDone;
}

Sint32 FolderIdentifier::GetFullPath(TXString& outPath) {
    outPath = TXString(text_);
    return kDone;
}

Sint32 FolderIdentifier::CreateOnDisk() {
    if (const Sint32 failure = host_.CreateFailure(path_)) return failure;
    if (path_.empty()) return kFailed;
    std::error_code error;
    std::filesystem::create_directories(path_, error);
    return error || !std::filesystem::is_directory(path_) ? kFailed : kDone;
}

// --- FileIdentifier ----------------------------------------------------------

Sint32 FileIdentifier::Set(IFolderIdentifier* folder, const TXString& fileName) {
    // Every folder identifier a plug-in can hold was made by this host.
    auto* ours = dynamic_cast<FolderIdentifier*>(folder);
    if (ours == nullptr) return kFailed;
    text_ = simhost::SimulatedDrive::Join(ours->Text(), fileName.GetStdString());
    path_ = ours->Path().empty() ? std::filesystem::path() : ours->Path() / FromHostText(fileName.GetStdString());
    return kDone;
}

void FileIdentifier::SetText(const std::string& text) {
    text_ = host_.host.Drive().HostForm(text);
    path_ = host_.host.Drive().ToNative(text);
}

Sint32 FileIdentifier::GetFileFullPath(TXString& outPath) {
    outPath = TXString(text_);
    return kDone;
}

// --- StartFolder -------------------------------------------------------------

std::string StartFolder::ReadAtRun(SimulatedVectorworks::Impl& host) const {
    if (folder_ == nullptr) return {};
    // The ledger keeps the object, so reading it after its release is safe here.
    if (folder_->References() <= 0) {
        ++host.MutableRecords().startFoldersReleasedEarly;
        return {};
    }
    return folder_->Text();
}

// --- FileChooserDialog -------------------------------------------------------

void FileChooserDialog::SetDefaultFolder(IFolderIdentifier* folder) { startFolder_.Set(folder); }

Sint32 FileChooserDialog::Run(bool saveForm) {
    record_.saveForm = saveForm;
    record_.defaultFolder = startFolder_.ReadAtRun(host_);
    const DialogAnswer answer = host_.AnswerFileDialog(record_);
    selected_.reset();
    // A dialog picks places on the drive only; anything else is no choice.
    if (answer.kind != DialogAnswer::Kind::kConfirm || !simhost::SimulatedDrive::NamesDriveC(answer.hostPath))
        return kCancelled;
    selected_ = answer.hostPath;
    return kDone;
}

Sint32 FileChooserDialog::GetSelectedFile(size_t index, IFileIdentifier* outFile) {
    auto* ours = dynamic_cast<FileIdentifier*>(outFile);
    if (index != 0 || !selected_ || ours == nullptr) return kFailed;
    ours->SetText(*selected_);
    return kDone;
}

// --- FolderChooserDialog -----------------------------------------------------

void FolderChooserDialog::SetDefaultFolder(IFolderIdentifier* folder) { startFolder_.Set(folder); }

Sint32 FolderChooserDialog::RunDialog() {
    record_.defaultFolder = startFolder_.ReadAtRun(host_);
    answer_ = host_.AnswerFolderDialog(record_);
    if (answer_->kind == DialogAnswer::Kind::kConfirm && !simhost::SimulatedDrive::NamesDriveC(answer_->hostPath))
        answer_ = DialogAnswer::Cancel();
    return answer_->kind == DialogAnswer::Kind::kCancel ? kCancelled : kDone;
}

Sint32 FolderChooserDialog::GetSelectedPath(IFolderIdentifier** outFolder) {
    if (outFolder == nullptr || !answer_ || answer_->kind == DialogAnswer::Kind::kCancel ||
        answer_->kind == DialogAnswer::Kind::kSelectionFailure)
        return kFailed;
    const std::filesystem::path path = answer_->kind == DialogAnswer::Kind::kEmptySelection
                                           ? std::filesystem::path()
                                           : host_.host.Drive().ToNative(answer_->hostPath);
    *outFolder = static_cast<IFolderIdentifier*>(host_.NewFolder(path));
    return kDone;
}

// --- MainInterface -----------------------------------------------------------

bool MainInterface::IsViewCaptureAllowed() { return host_.CaptureAllowed(); }

Sint32 MainInterface::ExportViewImage(IFileIdentifier* file, const ViewExportOptions& options) {
    auto* ours = dynamic_cast<FileIdentifier*>(file);
    if (ours == nullptr) return kFailed;
    return host_.ExportView(*ours, options);
}

bool MainInterface::OpenURLInDefaultBrowser(const TXString& address) {
    host_.OpenAddress(address.GetStdString());
    return true;
}

Sint32 MainInterface::ShowWebPalette(const VWIID& paletteExtension, bool show, void* /*menuContext*/) {
    return host_.ShowWebPalette(paletteExtension, show);
}

}  // namespace vwsim
