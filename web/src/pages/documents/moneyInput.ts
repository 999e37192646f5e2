// Money inputs of the document screens show thousands separators and read
// them back as a plain number.
export const thousands = {
  formatter: (v: unknown) => `${v ?? ''}`.replace(/\B(?=(\d{3})+(?!\d))/g, ','),
  parser: (v: string | undefined) => Number((v ?? '').replace(/,/g, '')) as unknown as 0,
};
