#pragma once
// Special folders of the host.

typedef enum {
    API_ApplicationPrefsFolderID = 1,
    API_GraphisoftPrefsFolderID,
    API_GraphisoftHomeFolderID,
    API_CacheFolderID  // the user's cache folder of the host
} API_SpecFolderID;
