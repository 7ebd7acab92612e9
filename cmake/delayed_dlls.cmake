# System DLLs the Windows build loads on first use instead of at process start.
#
# Every DLL in a program's import table is loaded, with the DLLs it needs in turn,
# before main runs. The file dialogs, the upgrade's HTTP client and its signature
# check are used long after start-up, if at all; their four DLLs brought four more
# with them, and loading the eight took about 40 ms of processor time at each
# start. Linked through these libraries, a call to one of them loads its DLL at the
# first call instead (the C runtime's delay-load helper).
#
#   delayed_<dll>: the import library of <dll> made by dlltool from the functions
#   named below. Targets link it in place of <dll>; a function missing from its
#   list fails the link, so nothing falls back to loading at start.
#
# The crash report's symbol lookup (dbghelp) stays in the import table: it runs
# inside a dying process, where loading a DLL is not to be relied on.
if(NOT RUVELO_WINDOWS)
  return()
endif()

find_program(RUVELO_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)

function(ruvelo_delayed_dll dll)
  set(dir ${CMAKE_BINARY_DIR}/delayed_dlls)
  file(MAKE_DIRECTORY ${dir})
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(f ${ARGN})
    string(APPEND def "${f}\n")
  endforeach()
  # Written only when it changed, so that an unchanged list relinks nothing.
  set(defFile ${dir}/${dll}.def)
  set(lib ${dir}/lib${dll}_delayed.a)
  set(old "")
  if(EXISTS ${defFile})
    file(READ ${defFile} old)
  endif()
  if(NOT old STREQUAL def OR NOT EXISTS ${lib})
    file(WRITE ${defFile} "${def}")
    execute_process(COMMAND ${RUVELO_DLLTOOL} --input-def ${defFile} --dllname ${dll}.dll --output-delaylib ${lib}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dlltool could not make the delay-load library of ${dll}")
    endif()
  endif()
  add_library(delayed_${dll} STATIC IMPORTED GLOBAL)
  set_target_properties(delayed_${dll} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()

ruvelo_delayed_dll(comdlg32 GetOpenFileNameA GetSaveFileNameA)
ruvelo_delayed_dll(crypt32 CertAddEncodedCertificateToStore CertCloseStore CertDeleteCertificateFromStore
                   CertGetNameStringW CertOpenStore)
ruvelo_delayed_dll(wininet HttpOpenRequestA HttpQueryInfoA HttpSendRequestA InternetCloseHandle InternetConnectA
                   InternetCrackUrlA InternetGetLastResponseInfoA InternetOpenA InternetReadFileExA
                   InternetSetStatusCallback)
ruvelo_delayed_dll(wintrust WTHelperGetProvCertFromChain WTHelperGetProvSignerFromChain
                   WTHelperProvDataFromStateData WinVerifyTrustEx)
