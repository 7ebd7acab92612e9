// The engine the program installs: service files load through it, the "addon"
// predicate and the launcher answer through it, the icon sheets reach the toolkit,
// and a reset leaves nothing of a session behind.
#include <gtest/gtest.h>
#include <string.h>

#include "api/launcher/launcher.h"
#include "app/descriptor_engine.h"
#include "app/package_cache.h"
#include "gen/js_parser.h"
#include "gen/predicate/predicate.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "tests/app/cache_fixture.h"
#include "vuz/gdi/sprite.h"

namespace {

bool addon(const char* name)
{
    std::string text = std::string("{type:'addon',value:'") + name + "'}";
    JSParser parser;
    parser.init();
    parser.feed(text.c_str(), (uint32_t)text.size());
    Predicate* p = readPredicate(parser.finish());
    bool holds = p && p->evaluate(nullptr);
    delete p;
    return holds;
}

TEST(DescriptorEngine, LoadsServicesAnswersPredicatesAndResets)
{
    resetServices();
    resetLauncher();
    Reference<DescriptorEngine> engine(new DescriptorEngine);
    EXPECT_EQ(getServiceHost(), windowsServiceHost());

    ScratchDir data;
    std::string file = joinPath(data.path, "halvnix.jg");
    ASSERT_TRUE(writeFile(file, "[{name:'System',title:'System'},{name:'Log',title:'Log'}]"));
    EXPECT_TRUE(engine->loadServiceFile(string(file.c_str())));
    EXPECT_EQ(serviceCount(), 2u);
    EXPECT_FALSE(engine->loadServiceFile(string(joinPath(data.path, "absent.jg").c_str())));

    // A cache whose set names an extra package and an icon sheet.
    Reference<DescriptorCache> cache(
        new DescriptorCache(nullptr, string(data.path.c_str()), string("192.0.2.1")));
    const char* index =
        "{name:'halvnix.jg',version:'7.1',size:1,crc:1},{name:'extra.jg',version:'7.1',size:1,crc:1},"
        "{name:'icons32.png',size:1,crc:1},";
    ASSERT_EQ(std::string(cache->parseIndex(index, (uint32_t)strlen(index)).c_str()), "");
    std::string folder = cache->getCacheFolder().c_str();
    ASSERT_TRUE(writeFile(joinPath(folder, "halvnix.jg"), "[]"));
    ASSERT_TRUE(writeFile(joinPath(folder, "extra.jg"), "[{name:'Extra'}]"));
    EXPECT_FALSE(addon("extra"));
    EXPECT_TRUE(cache->loadAll());
    EXPECT_TRUE(addon("extra"));
    EXPECT_FALSE(addon("other"));
    EXPECT_EQ(std::string(spriteFallbackPath32.c_str()), joinPath(folder, "icons32.png"));

    const char* skin = "{System:{name:'Router'}}";
    nv::bytes document;
    for (const char* p = skin; *p; ++p)
        document.push_back((unsigned char)*p);
    engine->loadSkin(document);
    initServices();
    string name;
    // Equal priorities keep the order of loading; the skin renames System.
    getLauncherRoot()->getChild(0)->getName(name);
    EXPECT_EQ(std::string(name.c_str()), "Router");
    getLauncherRoot()->getChild(2)->getName(name);
    EXPECT_EQ(std::string(name.c_str()), "Extra");

    engine->resetSession();
    EXPECT_EQ(serviceCount(), 0u);
    EXPECT_FALSE(addon("extra"));
    EXPECT_EQ(std::string(spriteFallbackPath32.c_str()), "");

    engine = nullptr;
    resetLauncher();
}

}  // namespace
