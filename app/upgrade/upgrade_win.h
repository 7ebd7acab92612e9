#pragma once
// The upgrade checker on the platform: its transfers over the HTTP client, the
// download's temporary file, the code-signature and signer check, and the start of
// the new program.
#include <windows.h>

#include "app/upgrade/upgrade_checker.h"
#include "foundation/export.h"
#include "foundation/string.h"

// Settings (main record) naming the upgrade server's host and the signer whose
// signature a downloaded program must carry.
#define RUVELO_UPGRADE_SERVER_KEY "upgradeServer"
#define RUVELO_UPGRADE_SIGNER_KEY "upgradeSigner"
#define RUVELO_UPGRADE_SERVER_DEFAULT "download.halvenix.com"
#define RUVELO_UPGRADE_SIGNER_DEFAULT "Zentravo"

// Local handler 4, made once; a second call does nothing.
RUVELO_EXPORT void createUpgradeChecker();
RUVELO_EXPORT UpgradeChecker* getUpgradeChecker();
RUVELO_EXPORT void releaseUpgradeChecker();

// True when the file carries a trusted code signature whose first signer's
// certificate shows the configured signer name. file, when given, is an open handle
// to the same file: the check then reads through it.
RUVELO_EXPORT bool verifyExecutableSignature(const string& path);
RUVELO_EXPORT bool verifyExecutableSignature(const string& path, HANDLE file, const string& signer);
// Opens the downloaded file for its check and start: readable and runnable by others,
// but nobody can write, rename or delete it while the handle is open.
// INVALID_HANDLE_VALUE when it cannot be opened so.
RUVELO_EXPORT HANDLE holdForCheck(const string& path);
// The configured signer name and upgrade server.
RUVELO_EXPORT string upgradeSignerName();
RUVELO_EXPORT string upgradeServerName();
