# Lets the shop choose this terminal's default receipt printer with the
# standard Windows print dialog.
#   powershell.exe -NoProfile -ExecutionPolicy Bypass -STA -File <this script> <caller process id>
# The chosen printer's name is the last line written to standard output.
# Exit codes: 0 a printer was chosen, 2 the window was closed without a
# choice, 3 the script failed (the message is on standard error).
param(
  [int]$CallerProcessId = 0
)

try {
  $ErrorActionPreference = 'Stop'
  Add-Type -AssemblyName System.Windows.Forms
  Add-Type -AssemblyName System.Drawing
  [System.Windows.Forms.Application]::EnableVisualStyles()

  Add-Type -TypeDefinition @'
using System;
using System.Runtime.InteropServices;

public static class TillvaneSelectPrinterWin32 {
  public static readonly IntPtr HWND_TOPMOST = new IntPtr(-1);
  public const uint SWP_NOSIZE = 0x0001;
  public const uint SWP_NOMOVE = 0x0002;
  public const uint SWP_SHOWWINDOW = 0x0040;
  public const int SW_RESTORE = 9;

  [DllImport("user32.dll")]
  public static extern bool SetForegroundWindow(IntPtr hWnd);

  [DllImport("user32.dll")]
  public static extern bool BringWindowToTop(IntPtr hWnd);

  [DllImport("user32.dll")]
  public static extern bool ShowWindow(IntPtr hWnd, int nCmdShow);

  [DllImport("user32.dll")]
  public static extern bool SetWindowPos(IntPtr hWnd, IntPtr hWndInsertAfter, int x, int y,
                                         int cx, int cy, uint uFlags);
}
'@

  function Bring-WindowFront([System.Windows.Forms.Form]$Form) {
    $Form.TopMost = $true
    $Form.ShowInTaskbar = $true
    $Form.Activate()
    $handle = $Form.Handle
    [void][TillvaneSelectPrinterWin32]::ShowWindow($handle, [TillvaneSelectPrinterWin32]::SW_RESTORE)
    $flags = [TillvaneSelectPrinterWin32]::SWP_NOSIZE -bor [TillvaneSelectPrinterWin32]::SWP_NOMOVE -bor [TillvaneSelectPrinterWin32]::SWP_SHOWWINDOW
    [void][TillvaneSelectPrinterWin32]::SetWindowPos($handle, [TillvaneSelectPrinterWin32]::HWND_TOPMOST, 0, 0, 0, 0, $flags)
    [void][TillvaneSelectPrinterWin32]::BringWindowToTop($handle)
    [void][TillvaneSelectPrinterWin32]::SetForegroundWindow($handle)
    [void]$Form.Focus()
    [System.Windows.Forms.Application]::DoEvents()
  }

  $owner = New-Object System.Windows.Forms.Form
  $owner.Text = 'Velmorant select receipt printer'
  $owner.FormBorderStyle = [System.Windows.Forms.FormBorderStyle]::FixedDialog
  $owner.StartPosition = [System.Windows.Forms.FormStartPosition]::CenterScreen
  $owner.ClientSize = New-Object System.Drawing.Size -ArgumentList 410, 120
  $owner.MaximizeBox = $false
  $owner.MinimizeBox = $false
  $owner.TopMost = $true
  $owner.ShowInTaskbar = $true
  $owner.Tag = 'open'

  $label = New-Object System.Windows.Forms.Label
  $label.Text = 'Choose the default receipt printer for this Velmorant terminal.'
  $label.Location = New-Object System.Drawing.Point -ArgumentList 16, 16
  $label.Size = New-Object System.Drawing.Size -ArgumentList 378, 40
  $owner.Controls.Add($label)

  $button = New-Object System.Windows.Forms.Button
  $button.Text = 'Select printer...'
  $button.Size = New-Object System.Drawing.Size -ArgumentList 140, 32
  $button.Location = New-Object System.Drawing.Point -ArgumentList 254, 72
  $owner.Controls.Add($button)
  $owner.AcceptButton = $button

  $script:failure = $null
  $owner.Add_Shown({ Bring-WindowFront $owner })
  $button.Add_Click({
    $document = New-Object System.Drawing.Printing.PrintDocument
    try {
      $dialog = New-Object System.Windows.Forms.PrintDialog
      $dialog.Document = $document
      $dialog.UseEXDialog = $false
      Bring-WindowFront $owner
      if ($dialog.ShowDialog($owner) -eq [System.Windows.Forms.DialogResult]::OK) {
        [Console]::Out.WriteLine($document.PrinterSettings.PrinterName)
        [Console]::Out.Flush()
        $owner.Tag = 'selected'
        $owner.Close()
      }
    } catch {
      # An error inside the window ends the script like any other.
      $script:failure = $_.Exception.Message
      $owner.Close()
    } finally {
      $document.Dispose()
    }
  })

  [System.Windows.Forms.Application]::Run($owner)
  if ($null -ne $script:failure) {
    [Console]::Error.WriteLine($script:failure)
    exit 3
  }
  if ($owner.Tag -eq 'selected') { exit 0 }
  exit 2
} catch {
  [Console]::Error.WriteLine($_.Exception.Message)
  exit 3
}
