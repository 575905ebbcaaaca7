; quimbelo.nsi -- the Windows installer, in Spanish: the game into Program Files, a
; Start-menu entry with its icon, and an uninstaller listed among the system's programs
; that removes the program and keeps the player's files (%APPDATA%\Quimbelo).
; makensis -DVERSION=... -DORIGEN=<folder with quimbelo.exe, levels\, COPYING.txt,
; LEEME.txt> -DICONO=<quimbelo.ico> -DSALIDA=<installer> quimbelo.nsi (scripts/windows.sh)
; A 64-bit installer, as the game is: it runs where the game runs (Wine without its
; 32-bit half too).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define CLAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quimbelo"

Name "Proyecto Quimbelo ${VERSION}"
OutFile "${SALIDA}"
InstallDir "$PROGRAMFILES64\Quimbelo"
InstallDirRegKey HKLM "Software\Quimbelo" "Carpeta"
RequestExecutionLevel admin

!define MUI_ICON "${ICONO}"
!define MUI_UNICON "${ICONO}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${ORIGEN}\COPYING.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

Section "Proyecto Quimbelo"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${ORIGEN}\quimbelo.exe"
  File "${ORIGEN}\COPYING.txt"
  File "${ORIGEN}\LEEME.txt"
  SetOutPath "$INSTDIR\levels"
  File "${ORIGEN}\levels\*.pcx"
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Proyecto Quimbelo.lnk" "$INSTDIR\quimbelo.exe" "" "$INSTDIR\quimbelo.exe" 0
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  WriteRegStr HKLM "Software\Quimbelo" "Carpeta" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE}" "DisplayName" "Proyecto Quimbelo"
  WriteRegStr HKLM "${CLAVE}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE}" "Publisher" "Equipo Quimbelo"
  WriteRegStr HKLM "${CLAVE}" "DisplayIcon" "$INSTDIR\quimbelo.exe,0"
  WriteRegStr HKLM "${CLAVE}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${CLAVE}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${CLAVE}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE}" "NoRepair" 1
SectionEnd

; The player's files are in %APPDATA%\Quimbelo: they stay.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Proyecto Quimbelo.lnk"
  Delete "$INSTDIR\levels\*.pcx"
  RMDir "$INSTDIR\levels"
  Delete "$INSTDIR\quimbelo.exe"
  Delete "$INSTDIR\COPYING.txt"
  Delete "$INSTDIR\LEEME.txt"
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLAVE}"
  DeleteRegKey HKLM "Software\Quimbelo"
SectionEnd
