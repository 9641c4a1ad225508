; The Windows installer of Lodrin, made with makensis (NSIS 3) on any system. The build gives:
;   VERSION      the version, three numbers (1.0.0)
;   FILES        the folder holding lodrin.exe, lodrin-convert.exe and README.txt
;   ICON         the program icon
;   OUTFILE      the installer to write
; What it installs: both programs and README.txt in Program Files\Lodrin, Lodrin in the Start
; menu, "Open with > Lodrin" for .gcp and .shp files and the uninstaller (Settings > Apps).
; Lodrin never becomes the default program of either type: .shp files belong to the GIS
; programs. The "Open with" command asks before it replaces existing outputs (--ask).
; Silent: /S; another folder: /D=PATH, last on the command line.
; A 64-bit installer for 64-bit programs: it runs where they run (and under a Wine without its
; 32-bit part).
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define APP "Lodrin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lodrin"
!define COMMAND '"$INSTDIR\lodrin.exe" --ask "%1"'

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${APP}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Lodrin maintainers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\lodrin.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; A file type's "Open with" entry: the program's own type of it, listed under the extension.
!macro OpenWith EXT PROGID DESCRIPTION
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\lodrin.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open" "FriendlyAppName" "${APP}"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '${COMMAND}'
  WriteRegNone HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\Applications\lodrin.exe\SupportedTypes" "${EXT}" ""
!macroend

!macro RemoveOpenWith EXT PROGID
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
!macroend

Section "Lodrin"
  SetOutPath "$INSTDIR"
  File "${FILES}\lodrin.exe"
  File "${FILES}\lodrin-convert.exe"
  File "${FILES}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\lodrin.exe" "" "$INSTDIR\lodrin.exe" 0

  ; The program under "Open with", by its own name, for the two types it converts.
  WriteRegStr HKLM "Software\Classes\Applications\lodrin.exe" "FriendlyAppName" "${APP}"
  WriteRegStr HKLM "Software\Classes\Applications\lodrin.exe\DefaultIcon" "" "$INSTDIR\lodrin.exe,0"
  WriteRegStr HKLM "Software\Classes\Applications\lodrin.exe\shell\open\command" "" '${COMMAND}'
  !insertmacro OpenWith ".gcp" "Lodrin.gcp" "GCP control point file"
  !insertmacro OpenWith ".shp" "Lodrin.shp" "ESRI shape file"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${APP}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lodrin.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Explorer reads the new "Open with" entries at once (SHCNE_ASSOCCHANGED).
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\lodrin.exe"
  Delete "$INSTDIR\lodrin-convert.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"

  !insertmacro RemoveOpenWith ".gcp" "Lodrin.gcp"
  !insertmacro RemoveOpenWith ".shp" "Lodrin.shp"
  DeleteRegKey HKLM "Software\Classes\Applications\lodrin.exe"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
