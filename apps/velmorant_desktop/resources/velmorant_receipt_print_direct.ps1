# Prints one archived Velmorant receipt on a Windows printer.
#   powershell.exe -NoProfile -ExecutionPolicy Bypass -STA -File <this script> <receipt file> <printer name>
# An empty printer name prints on the Windows default printer.
# Exit codes: 0 printed, 5 printer unavailable, 3 other printing error.
param(
  [Parameter(Mandatory = $true)][string]$ReceiptPath,
  [string]$PrinterName = ''
)

$ErrorActionPreference = 'Stop'
Add-Type -AssemblyName System.Drawing

# The archive is written as UTF-8 without a byte-order mark.
$script:receiptText = [System.IO.File]::ReadAllText($ReceiptPath, [System.Text.Encoding]::UTF8)
$script:receiptFont = New-Object System.Drawing.Font -ArgumentList 'Consolas', 9
$document = New-Object System.Drawing.Printing.PrintDocument

try {
  $document.DocumentName = 'Velmorant receipt'
  $document.OriginAtMargins = $true
  $document.DefaultPageSettings.Margins = New-Object System.Drawing.Printing.Margins -ArgumentList 35, 35, 35, 35

  $installed = [System.Drawing.Printing.PrinterSettings]::InstalledPrinters
  if ($null -eq $installed -or $installed.Count -eq 0) {
    [Console]::Error.WriteLine('No Windows printers are installed. Receipt was saved locally.')
    exit 5
  }

  if (-not [string]::IsNullOrWhiteSpace($PrinterName)) {
    $document.PrinterSettings.PrinterName = $PrinterName.Trim()
  }
  if (-not $document.PrinterSettings.IsValid) {
    [Console]::Error.WriteLine('Selected receipt printer is not available: ' + $document.PrinterSettings.PrinterName + '. Receipt was saved locally.')
    exit 5
  }

  $script:receiptLines = [System.Text.RegularExpressions.Regex]::Split($script:receiptText, "\r?\n")
  # The next line to draw; it carries over from one page to the next.
  $script:lineIndex = 0

  $document.add_PrintPage({
    param($source, $page)
    # With the origin at the margins, the margin box starts at 0,0.
    $bottom = [single]$page.MarginBounds.Height
    $lineHeight = $script:receiptFont.GetHeight($page.Graphics)
    $y = [single]0
    while ($script:lineIndex -lt $script:receiptLines.Length) {
      $page.Graphics.DrawString($script:receiptLines[$script:lineIndex], $script:receiptFont, [System.Drawing.Brushes]::Black, [single]0, $y)
      $y += $lineHeight
      $script:lineIndex++
      if ($script:lineIndex -lt $script:receiptLines.Length -and ($y + $lineHeight) -gt $bottom) {
        $page.HasMorePages = $true
        return
      }
    }
    $page.HasMorePages = $false
  })

  $document.Print()
  exit 0
}
catch {
  [Console]::Error.WriteLine($_.Exception.Message)
  exit 3
}
finally {
  $document.Dispose()
  $script:receiptFont.Dispose()
}
