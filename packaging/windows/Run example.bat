@echo off
rem Runs one script against the simulator, starting one when none runs: the script dropped
rem onto this file, or an example chosen by its name.
setlocal
cd /d "%~dp0"
if not "%~1"=="" (
    set "folder=%~dp1"
    set "file=%~nx1"
    goto run
)
echo The examples:
for %%f in (examples\*.txt) do echo     %%~nf
echo.
set "name="
set /p "name=Which one (for example square)? "
if "%name%"=="" exit /b 2
set "folder=%~dp0examples\"
set "file=%name%.txt"
:run
if not exist "%folder%%file%" (
    echo There is no script "%folder%%file%".
    pause
    exit /b 2
)
tasklist /fi "imagename eq OrvexSimulator.exe" 2>nul | find /i "OrvexSimulator.exe" >nul
if errorlevel 1 (
    start "" OrvexSimulator.exe
    timeout /t 3 /nobreak >nul
)
rem The script runs in its own folder, so that "file" finds the scripts beside it.
pushd "%folder%"
"%~dp0OrvexInterpreter.exe" --run "%file%"
set "status=%errorlevel%"
popd
echo.
if "%status%"=="0" (echo The script has ended.) else (echo The script stopped with an error.)
echo Escape in the simulator window closes the simulator.
pause
exit /b %status%
