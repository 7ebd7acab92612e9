/*
 * Connects the shell's descriptor engine interface to the package cache, service files, skin and
 * map windows. The constructor installs process-wide hooks and the destructor clears them, so only
 * one engine should exist at a time: destroying one would also remove the hooks of another. Most
 * methods just forward to free functions.
 */
#include "app/descriptor_engine.h"

#include "app/cache_prune.h"
#include "app/data_directory.h"
#include "app/package_cache.h"
#include "app/service_file.h"
#include "gen/predicate/predicate.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/windows/map_windows.h"
#include "vuz/gdi/sprite.h"

namespace {

bool packagePresent(const char* baseName)
{
    return isPackageLoaded(baseName);
}

// The router's icon sheets replace the default ones from the next icon on.
void iconSheetsChanged()
{
    // The paths change before the sprites are released, so that icons loaded again afterwards come
    // from the new sheets.
    spriteFallbackPath16 = iconSheetPath(16);
    spriteFallbackPath24 = iconSheetPath(24);
    spriteFallbackPath32 = iconSheetPath(32);
    releaseIconSprites();
}

}  // namespace

void pruneDescriptorCache(bool deleteAll)
{
    pruneDescriptorCache(getDataDirectory(), deleteAll, package_files::today());
}

DescriptorEngine::DescriptorEngine()
{
    setPackagePresentQuery(packagePresent);
    setIconSheetsChanged(iconSheetsChanged);
    setServiceHost(windowsServiceHost());
    installMapWindows();
}

DescriptorEngine::~DescriptorEngine()
{
    setPackagePresentQuery(nullptr);
    setIconSheetsChanged(nullptr);
    setServiceHost(nullptr);
}

void DescriptorEngine::registerServiceProvider()
{
    ::registerServiceProvider();
}

// The leading :: below matters: without it the name would find this class's own method and not the
// free function.
void DescriptorEngine::pruneDescriptorCache()
{
    ::pruneDescriptorCache(false);
}

void DescriptorEngine::clearDescriptorCache()
{
    ::pruneDescriptorCache(true);
}

IDescriptorCache* DescriptorEngine::createDescriptorCache(IFetcher* fetcher, const string& routerAddress)
{
    return new DescriptorCache(fetcher, getDataDirectory(), routerAddress);
}

bool DescriptorEngine::loadServiceFile(const string& path)
{
    return ::loadServiceFile(path);
}

void DescriptorEngine::loadSkin(const nv::bytes& document)
{
    ::loadSkin((const char*)document.data(), (uint32_t)document.size());
}

void DescriptorEngine::resetSession()
{
    resetServices();
    resetLoadedPackages();
    // An empty skin: the entries of the last one stay valid for whoever holds them.
    ::loadSkin("{}", 2);
}
