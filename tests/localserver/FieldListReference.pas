{ An independent reading of the field list and integer rules: Free Pascal's own TStringList and
  StrToInt64. Reads one request a line from standard input and answers one line each:
    "S <hex bytes>"  ->  "|<hex field>|<hex field>..."  (an empty line: no field)
    "I <hex bytes>"  ->  "ok <value>" or "err"
  Bytes travel as hexadecimal so that NULs, blanks and line ends pass unharmed. }
{$mode objfpc}{$H+}
program FieldListReference;

uses Classes, SysUtils;

function FromHex(const hex: string): RawByteString;
var
  i: Integer;
begin
  Result := '';
  i := 1;
  while i < Length(hex) do
  begin
    Result := Result + Chr(StrToInt('$' + Copy(hex, i, 2)));
    Inc(i, 2);
  end;
end;

function ToHex(const bytes: RawByteString): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to Length(bytes) do
    Result := Result + IntToHex(Ord(bytes[i]), 2);
end;

procedure AnswerSplit(const text: RawByteString);
var
  list: TStringList;
  answer: string;
  i: Integer;
begin
  list := TStringList.Create;
  try
    list.Delimiter := '#';
    list.QuoteChar := '"';
    list.StrictDelimiter := False;
    list.DelimitedText := text;
    answer := '';
    for i := 0 to list.Count - 1 do
      answer := answer + '|' + ToHex(list[i]);
    WriteLn(answer);
  finally
    list.Free;
  end;
end;

procedure AnswerInteger(const text: RawByteString);
var
  value: Int64;
begin
  try
    value := StrToInt64(text);
    WriteLn('ok ', value);
  except
    on EConvertError do
      WriteLn('err');
  end;
end;

var
  line: string;
begin
  while not Eof(Input) do
  begin
    ReadLn(line);
    if Copy(line, 1, 2) = 'S ' then
      AnswerSplit(FromHex(Copy(line, 3, Length(line))))
    else if Copy(line, 1, 2) = 'I ' then
      AnswerInteger(FromHex(Copy(line, 3, Length(line))))
    else
      WriteLn('?');
  end;
end.
